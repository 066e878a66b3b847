/*
 * Sends JSON bodies to the backend. postJson tags function calls with version, platform and system
 * name, and sends nothing when the endpoint is unusable. It hands the serialized body to
 * performBackendRequest along with the shared request slot, so cancel() can stop it.
 * postCrashReport builds its payload and goes through postJson.
 */
#include "services/BackendClient.h"

#include "services/BackendJson.h"
#include "services/BackendRequest.h"
#include "services/Versions.h"

namespace Lanternmoth
{
namespace
{
const char* const functionsPrefix = "/functions/v1/";
// This starts with functionsPrefix, so crash reports also gain the three added keys.
const char* const crashReportPath = "/functions/v1/crash-report";

void addIfMissing (juce::DynamicObject& object, const char* key, const juce::var& value)
{
    if (! object.hasProperty (key))
        object.setProperty (key, value);
}
} // namespace

BackendClient::BackendClient() : BackendClient (BackendEndpoint::fromBuildSettings()) {}

BackendClient::BackendClient (juce::String address, juce::String key)
    : BackendClient (BackendEndpoint (std::move (address), std::move (key)))
{
}

BackendClient::BackendClient (BackendEndpoint endpointToUse) : endpoint (std::move (endpointToUse)) {}

BackendResponse BackendClient::postJson (const juce::String& path, const juce::var& body)
{
    BackendResponse response;

    // Shares the caller's object, so the keys added here reach it too.
    auto payload = body;
    // The keys are added before the endpoint check, so the caller's object gains them even when
    // nothing is sent.
    if (path.startsWith (functionsPrefix))
        if (auto* object = payload.getDynamicObject())
        {
            addIfMissing (*object, "app_version", getPluginVersion());
            addIfMissing (*object, "platform", backendPlatformName);
            addIfMissing (*object, "os", juce::SystemStats::getOperatingSystemName());
        }

    if (! endpoint.isUsable())
        return response;

    const auto text = toStrictJson (payload);

    BackendRequest request;
    const juce::MemoryBlock postData (text.toRawUTF8(), text.getNumBytesAsUTF8()); // no terminating zero
    request.url = juce::URL (endpoint.getBaseUrl() + path).withPOSTData (postData);
    request.extraHeaders = "Content-Type: application/json\r\napikey: " + endpoint.getApiKey();
    request.connectionTimeoutMs = connectionTimeoutMs;
    request.maxBodyBytes = maxReplyBytes;

    const auto reply = performBackendRequest (request, requestSlot);
    response.connected = reply.connected;
    response.statusCode = reply.statusCode;
    // A reply body is parsed only when a status came back; otherwise json stays void and
    // statusCode stays 0.
    if (reply.connected)
        response.json = parseReplyObject (reply.body);
    return response;
}

BackendResponse BackendClient::postCrashReport (const juce::String& clientId, const juce::String& productId,
                                                const juce::var& payload)
{
    // A payload without an object, such as a string or void, is replaced by a new empty object, so
    // its value is not sent.
    auto object = payload.getDynamicObject() != nullptr ? payload : juce::var (new juce::DynamicObject());
    if (auto* o = object.getDynamicObject())
    {
        // setProperty overwrites, so these two keys always take the given values, unlike the keys
        // postJson adds.
        o->setProperty ("client_id", clientId);
        o->setProperty ("product_id", productId);
    }
    return postJson (crashReportPath, object);
}

void BackendClient::cancel() { requestSlot.cancel(); }

juce::String BackendClient::readResponseBody (juce::InputStream& stream)
{
    return readBoundedBody (stream, maxReplyBytes);
}
} // namespace Lanternmoth
