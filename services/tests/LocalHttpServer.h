#pragma once

#include "services/DetachedWorkKeeper.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Lanternmoth::Testing
{
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it arrived: the raw request target split at "?", the headers
// in their order and the raw body bytes (de-chunked when sent chunked).
struct RecordedRequest
{
    std::string method, target, path, query;
    HeaderList headers;
    std::string body;

    // The first header of that name (any letter case); empty when none.
    std::string header (const std::string& name) const;
    int countHeaders (const std::string& name) const;
};

// How the server answers every request until told otherwise.
struct ScriptedReply
{
    enum class Framing
    {
        contentLength, // "Content-Length" and the whole body
        chunked,       // "Transfer-Encoding: chunked" in chunks of 1000 bytes
        untilClose,    // no length: the body ends when the connection closes
        truncated      // the whole body's length, then only truncateAt bytes and a close
    };

    int status = 200;
    std::string body;
    HeaderList headers;
    Framing framing = Framing::contentLength;
    size_t truncateAt = 0;
    int delayMs = 0;               // before answering
    bool hang = false;             // never answer (until the client leaves or the server stops)
    bool hangAfterHeaders = false; // send the status and headers, then nothing more
    bool held = false;             // answer only once releaseHeldReplies is called after the request arrived

    static ScriptedReply json (std::string body, int status = 200);
    static ScriptedReply redirect (std::string location, int status = 302);
};

// A real HTTP/1.1 server on 127.0.0.1 at an ephemeral port, for the tests of
// the plug-in's network code: it records every request and answers as
// scripted. One thread accepts, one thread serves each connection; the
// destructor closes every connection (hanging ones too) and joins them all.
class LocalHttpServer
{
public:
    LocalHttpServer();
    ~LocalHttpServer();

    int getPort() const noexcept { return port; }
    juce::String getBaseUrl() const; // "http://127.0.0.1:<port>"

    void setReply (ScriptedReply reply);

    std::vector<RecordedRequest> getRequests() const;
    size_t getRequestCount() const;
    int getConnectionCount() const noexcept { return connections.load(); }

    // Waits until at least count requests have arrived; false on time-out.
    bool waitForRequests (size_t count, int timeoutMs = 5000) const;

    // Lets every held reply whose request has arrived go (after its delay).
    void releaseHeldReplies() noexcept { ++releases; }

    // A loopback port on which nothing listens (bound, then released).
    static int findUnusedPort();

private:
    void acceptLoop();
    void serve (int fd);
    bool waitWhileOpen (int fd, int milliseconds, const std::function<bool()>& until = {}) const;

    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::atomic<int> releases { 0 }; // counted by releaseHeldReplies, read by the connection threads

    mutable std::mutex mutex; // guards everything below
    mutable std::condition_variable arrived;
    ScriptedReply reply;
    std::vector<RecordedRequest> requests;
    std::vector<int> openSockets;
    std::vector<std::thread> servers;

    std::thread acceptor;
};

// Polls until the condition holds; false after the time-out.
template <typename Condition>
bool waitUntil (Condition&& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::sleep (2);
    }
    return true;
}

// Waits for the workers a cancelled request handed to the keeper to end by
// themselves; true at once when nothing was handed over.
inline bool waitForKeptThreadsToEnd (int timeoutMs = 5000)
{
    auto* keeper = DetachedWorkKeeper::getInstanceWithoutCreating();
    return keeper == nullptr
           || waitUntil (
               [keeper]
               {
                   for (const auto* t : keeper->getKeptThreads())
                       if (t->isThreadRunning())
                           return false;
                   return true;
               },
               timeoutMs);
}
} // namespace Lanternmoth::Testing
