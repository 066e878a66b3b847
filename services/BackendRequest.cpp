#include "services/BackendRequest.h"

#include "services/ScopedActiveStream.h"

namespace Lanternmoth
{
juce::String readBoundedBody (juce::InputStream& stream, int maxBytes)
{
    const auto cap = (juce::int64) juce::jmax (0, maxBytes) + 1;
    auto limit = cap;
    if (const auto total = stream.getTotalLength(); total >= 0)
        if (const auto remaining = total - stream.getPosition(); remaining > 0)
            limit = juce::jmin (remaining, cap);

    juce::MemoryBlock bytes ((size_t) limit);
    juce::int64 got = 0;
    while (got < limit)
    {
        const int n = stream.read (static_cast<char*> (bytes.getData()) + got, (int) (limit - got));
        if (n <= 0)
            break;
        got += n;
    }

    if (got > maxBytes || got == 0)
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    if (! juce::CharPointer_UTF8::isValidString (data, (int) got))
        return {};
    return juce::String::fromUTF8 (data, (int) got);
}

BackendReply performBackendRequest (const BackendRequest& request, ActiveStreamSlot& slot, const juce::Thread* worker)
{
    BackendReply reply;

    // Registered before it connects, so that a cancel can reach it; the guard,
    // declared after it, unregisters it before it is destroyed.
    juce::WebInputStream stream (request.url, false);
    stream.withExtraHeaders (request.extraHeaders)
        .withConnectionTimeout (request.connectionTimeoutMs)
        .withNumRedirectsToFollow (0);

    const ScopedActiveStream guard (slot, stream);
    if (! guard.isArmed() || (worker != nullptr && worker->threadShouldExit()))
        return reply;
    reply.started = true;

    // A refused connection or a failed TLS handshake still "connects", but
    // without a status. A reply that breaks off after its status is
    // connected; its body is dropped below.
    if (! stream.connect (nullptr) || stream.getStatusCode() <= 0)
        return reply;

    reply.connected = true;
    reply.statusCode = stream.getStatusCode();
    reply.body = readBoundedBody (stream, request.maxBodyBytes);

    // A body that ended early (connection lost, cancelled) is not the reply.
    if (slot.hasFailed (stream))
        reply.body = {};
    return reply;
}
} // namespace Lanternmoth
