#pragma once

#include "services/ActiveStreamSlot.h"

namespace Lanternmoth
{
// One request to the backend, as both the update check and the backend
// client make it: the address (with its query or POST data), extra headers,
// a connection time-out, and the largest body the caller accepts. Redirects
// are never followed: every request carries the key.
struct BackendRequest
{
    juce::URL url;
    juce::String extraHeaders;
    int connectionTimeoutMs = 10000;
    int maxBodyBytes = 0;
};

struct BackendReply
{
    bool started = false;   // the stream was registered (the owner had not cancelled)
    bool connected = false; // a reply status arrived
    int statusCode = 0;     // 0 when not connected
    juce::String body;      // empty when none, too large, cut short or not UTF-8
};

// Makes the request on the calling worker thread, cancellable through the
// slot. A worker that has been asked to exit makes none. Never throws; every
// failure is a reply that is not connected.
BackendReply performBackendRequest (const BackendRequest& request, ActiveStreamSlot& slot,
                                    const juce::Thread* worker = nullptr);

// Reads at most maxBytes + 1 bytes (fewer when the stream knows its remaining
// length). A body of more than maxBytes is dropped whole, never cut; so is
// one that is not valid UTF-8.
juce::String readBoundedBody (juce::InputStream& stream, int maxBytes);
} // namespace Lanternmoth
