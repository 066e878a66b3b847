#pragma once

#include "services/ActiveStreamSlot.h"
#include "services/BackendEndpoint.h"

namespace Lanternmoth
{
struct BackendResponse
{
    bool connected = false; // the request was sent and a reply status came back
    int statusCode = 0;     // 0 when not connected
    juce::var json;         // the reply's JSON object; void when none, not an object, too large or too deep
};

// The client that POSTs JSON to the backend. Only its owner's worker thread
// makes requests; cancel() may come from any thread.
//
// Guarantees: no request is made without a usable endpoint, or after
// cancel(); requests follow no redirect; a body over 262144 bytes is dropped
// whole; the key goes nowhere but the "apikey" header.
class BackendClient
{
public:
    static constexpr int maxReplyBytes = 262144;
    static constexpr int connectionTimeoutMs = 10000;

    // The product's client: the address and key of the build settings.
    BackendClient();
    BackendClient (juce::String address, juce::String key);
    explicit BackendClient (BackendEndpoint endpoint);

    // Does not cancel: the owner cancels first.
    ~BackendClient() = default;

    // Sends body as JSON. To an object sent to a "/functions/v1/" path it
    // appends "app_version", "platform" and "os" when missing (the caller's
    // object gains them too); existing values stay.
    BackendResponse postJson (const juce::String& path, const juce::var& body);

    // Sets "client_id" and "product_id" on the payload's object (a new one
    // when it holds none) and posts it to "/functions/v1/crash-report".
    BackendResponse postCrashReport (const juce::String& clientId, const juce::String& productId,
                                     const juce::var& payload);

    // Stops the request in flight and every later one.
    void cancel();

    const BackendEndpoint& getEndpoint() const noexcept { return endpoint; }

    static juce::String readResponseBody (juce::InputStream& stream);

private:
    const BackendEndpoint endpoint;
    ActiveStreamSlot requestSlot; // the lock, the active stream and the cancel flag

    JUCE_DECLARE_NON_COPYABLE (BackendClient)
};
} // namespace Lanternmoth
