#include "services/tests/LocalHttpServer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Lanternmoth::Testing
{
namespace
{
// Upper bound on buffered bytes while looking for the blank line that ends the head; once more
// than this has arrived without one, the connection is closed unrecorded. The check runs before
// each read, so up to one 16384-byte read past it can be held.
constexpr size_t maxHeadBytes = 65536;
// Length of every poll step, in the accept loop and in the connection waits. It bounds how long a
// thread takes to notice stopping, and waitWhileOpen counts its time-out in these steps rather
// than on a clock.
constexpr int pollStepMs = 10;

// HTTP header names compare case-insensitively; each char is cast to unsigned char before tolower
// because a negative value would be undefined there.
bool equalsIgnoringCase (const std::string& a, const std::string& b)
{
    return a.size() == b.size()
           && std::equal (a.begin(), a.end(), b.begin(),
                          [] (char x, char y)
                          { return std::tolower ((unsigned char) x) == std::tolower ((unsigned char) y); });
}

// Strips spaces and tabs from both ends; an empty or all-blank string gives an empty result, so a
// header sent as a name and colon alone records an empty value.
std::string trim (const std::string& s)
{
    const auto start = s.find_first_not_of (" \t");
    if (start == std::string::npos)
        return {};
    return s.substr (start, s.find_last_not_of (" \t") - start + 1);
}

// Only the reason text of the status line depends on this; a status not listed still goes out with
// its own number and the generic word Status.
const char* reasonPhrase (int status)
{
    switch (status)
    {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 307: return "Temporary Redirect";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        default: return "Status";
    }
}

// Loops because send may take only part of the buffer. MSG_NOSIGNAL makes writing to a client that
// already closed return an error instead of raising SIGPIPE, which would end the test process; any
// error or zero-byte send gives false.
bool sendAll (int fd, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size())
    {
        const auto n = ::send (fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += (size_t) n;
    }
    return true;
}

// Binds a TCP socket to the loopback address with port 0 so the kernel chooses a free port, then
// listens and reads back the chosen port. Returns the listening descriptor, or -1 with portOut
// left untouched if any step fails. SOCK_CLOEXEC keeps the descriptor out of child processes.
int openListener (int& portOut)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Lets the port be bound while earlier connections on it are still in TIME_WAIT; the call's
    // result is not checked.
    const int yes = 1;
    ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof (address);
    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 64) != 0
        || ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (fd);
        return -1;
    }
    // The real port comes from getsockname because bind was given 0; ntohs converts it from
    // network byte order.
    portOut = ntohs (address.sin_port);
    return fd;
}
} // namespace

// Linear scan in arrival order, so with a duplicated name the first one wins; a header present
// with an empty value and an absent header both give an empty string.
std::string RecordedRequest::header (const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase (key, name))
            return value;
    return {};
}

// Counts every header whose name matches in any letter case, so a test can tell a duplicated
// header from a single one.
int RecordedRequest::countHeaders (const std::string& name) const
{
    return (int) std::count_if (headers.begin(), headers.end(),
                                [&] (const auto& h) { return equalsIgnoringCase (h.first, name); });
}

// Adds one Content-Type header; framing, delay and the hold flags keep their defaults, so the
// reply is sent at once with Content-Length framing.
ScriptedReply ScriptedReply::json (std::string body, int status)
{
    ScriptedReply r;
    r.status = status;
    r.body = std::move (body);
    r.headers.emplace_back ("Content-Type", "application/json");
    return r;
}

// The short body gives the client a complete response to read; status defaults to 302 and the
// Location value is used exactly as passed.
ScriptedReply ScriptedReply::redirect (std::string location, int status)
{
    ScriptedReply r;
    r.status = status;
    r.headers.emplace_back ("Location", std::move (location));
    r.body = "moved";
    return r;
}

LocalHttpServer::LocalHttpServer()
{
    // Requests to this server never go through a proxy the machine names.
    ::setenv ("no_proxy", "*", 1);
    ::setenv ("NO_PROXY", "*", 1);

    // On failure listener stays -1, port stays 0 and no accept thread starts, so getBaseUrl then
    // names port 0.
    listener = openListener (port);
    if (listener >= 0)
        acceptor = std::thread ([this] { acceptLoop(); });
}

// The order matters: joining the acceptor first means no new socket or thread is added, then the
// listener is closed, then every remaining socket is shut down so that polls and recvs in the
// serving threads return.
LocalHttpServer::~LocalHttpServer()
{
    stopping = true;
    if (acceptor.joinable())
        acceptor.join();
    if (listener >= 0)
        ::close (listener);

    // Threads are moved out under the lock and joined after it is released; joining while holding
    // it would deadlock with finish, which takes the mutex to erase its socket.
    std::vector<std::thread> toJoin;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // shutdown rather than close keeps the descriptor valid for its serving thread, which sees
        // end of stream and closes it itself in finish.
        for (const int fd : openSockets)
            ::shutdown (fd, SHUT_RDWR);
        toJoin.swap (servers);
    }
    for (auto& t : toJoin)
        t.join();
}

juce::String LocalHttpServer::getBaseUrl() const { return "http://127.0.0.1:" + juce::String (port); }

// Takes effect for requests recorded after this call; each serving thread copies the reply at the
// moment it records its request.
void LocalHttpServer::setReply (ScriptedReply newReply)
{
    const std::lock_guard<std::mutex> lock (mutex);
    reply = std::move (newReply);
}

// Returns a copy made under the lock, so the caller can inspect it while more requests arrive.
std::vector<RecordedRequest> LocalHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests;
}

size_t LocalHttpServer::getRequestCount() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return requests.size();
}

// wait_for with a predicate rechecks the count on every notify and spurious wakeup and returns its
// final value, so it is true at once when count requests were already recorded, and for a count of
// 0.
bool LocalHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock (mutex);
    return arrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return requests.size() >= count; });
}

// Binds an ephemeral loopback port and closes it straight away, leaving a port nothing listens on
// until another socket takes it; returns 0 when binding failed.
int LocalHttpServer::findUnusedPort()
{
    int unused = 0;
    const int fd = openListener (unused);
    if (fd >= 0)
        ::close (fd);
    return unused;
}

// Polls the listener in 10 ms steps instead of blocking in accept, so the stopping flag is seen
// within one step; failed polls and accepts are just retried.
void LocalHttpServer::acceptLoop()
{
    while (! stopping)
    {
        pollfd p { listener, POLLIN, 0 };
        if (::poll (&p, 1, pollStepMs) <= 0)
            continue;
        const int fd = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Counted at accept, before any bytes are read, so getConnectionCount also shows
        // connections that never sent a request.
        ++connections;
        const std::lock_guard<std::mutex> lock (mutex);
        // The socket and its thread are registered under the lock, and finish needs the same lock,
        // so the destructor either shuts this socket down or finds it already removed.
        openSockets.push_back (fd);
        servers.emplace_back ([this, fd] { serve (fd); });
    }
}

// Sleeps up to the given time or until the condition holds, or until the
// client closes the connection or the server stops: false then.
bool LocalHttpServer::waitWhileOpen (int fd, int milliseconds, const std::function<bool()>& until) const
{
    // A negative milliseconds waits without limit. Time is counted in poll steps, not measured, so
    // 2000 means 200 steps and may run longer. Bytes the client sends are read and thrown away so
    // poll stops reporting them; a recv of zero (the client closed) or an error ends the wait with
    // false.
    for (int waited = 0; milliseconds < 0 || waited < milliseconds; waited += pollStepMs)
    {
        if (stopping)
            return false;
        if (until && until())
            return true;
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, pollStepMs) > 0)
        {
            char discarded[256];
            if (::recv (fd, discarded, sizeof (discarded), MSG_DONTWAIT) <= 0)
                return false;
        }
    }
    return true;
}

// Serves one request per connection: head, optional 100 Continue, body, recording, then the
// scripted answer. Every exit goes through finish, which removes the socket from openSockets and
// closes it.
void LocalHttpServer::serve (int fd)
{
    std::string data;
    // Appends one recv's worth of bytes to data and returns true, polling in 10 ms steps until
    // something arrives. It returns false on a poll error, on the client closing or erroring, or
    // once stopping is set, and callers then drop the request without recording it.
    const auto receiveMore = [&]
    {
        while (! stopping)
        {
            pollfd p { fd, POLLIN, 0 };
            const int ready = ::poll (&p, 1, pollStepMs);
            if (ready < 0)
                return false;
            if (ready == 0)
                continue;
            char buffer[16384];
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n <= 0)
                return false;
            data.append (buffer, (size_t) n);
            return true;
        }
        return false;
    };

    // Removing the descriptor under the lock before closing it keeps the destructor from shutting
    // down a number the system may already have handed to a new socket.
    const auto finish = [&]
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            openSockets.erase (std::remove (openSockets.begin(), openSockets.end(), fd), openSockets.end());
        }
        ::close (fd);
    };

    // The head.
    size_t headEnd;
    // Bytes after the blank line, the start of the body, may arrive in the same read and stay in
    // data.
    while ((headEnd = data.find ("\r\n\r\n")) == std::string::npos)
        if (data.size() > maxHeadBytes || ! receiveMore())
            return finish();

    RecordedRequest request;
    {
        const auto head = data.substr (0, headEnd);
        // Drops the head and its four-byte terminator, so data now begins with any body bytes
        // already received.
        data.erase (0, headEnd + 4);

        size_t lineStart = 0;
        bool first = true;
        // The <= lets the last line, which has no CRLF after it, be parsed. Example: a head of GET
        // / HTTP/1.1, CRLF, A: b is 20 characters; the first line ends at 14 and lineStart becomes
        // 16; the second search fails, so lineEnd is 20, the line is A: b, and lineStart becomes
        // 22, ending the loop.
        while (lineStart <= head.size())
        {
            auto lineEnd = head.find ("\r\n", lineStart);
            if (lineEnd == std::string::npos)
                lineEnd = head.size();
            const auto line = head.substr (lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;

            if (first)
            {
                first = false;
                // The request line splits at its first two spaces into method and target, and the
                // version after them is ignored. The target splits at the first question mark: GET
                // /v?a=1 HTTP/1.1 gives path /v and query a=1, and query stays empty without a
                // question mark.
                const auto space1 = line.find (' ');
                const auto space2 = line.find (' ', space1 + 1);
                request.method = line.substr (0, space1);
                request.target = line.substr (space1 + 1, space2 - space1 - 1);
                const auto question = request.target.find ('?');
                request.path = request.target.substr (0, question);
                if (question != std::string::npos)
                    request.query = request.target.substr (question + 1);
            }
            else if (const auto colon = line.find (':'); colon != std::string::npos)
            {
                // Lines without a colon are skipped; names are kept as sent, values trimmed, in
                // arrival order with duplicates kept.
                request.headers.emplace_back (line.substr (0, colon), trim (line.substr (colon + 1)));
            }
        }
    }

    // A client that sent Expect: 100-continue waits for this interim status before sending its
    // body, so it must go out before the body is read.
    if (equalsIgnoringCase (request.header ("Expect"), "100-continue")
        && ! sendAll (fd, "HTTP/1.1 100 Continue\r\n\r\n"))
        return finish();

    // The body.
    if (const auto length = request.header ("Content-Length"); ! length.empty())
    {
        // Content-Length wins when both framings are present. strtoull gives 0 for a non-numeric
        // value, which means an empty body, and bytes beyond the length are left unread.
        const auto wanted = (size_t) std::strtoull (length.c_str(), nullptr, 10);
        while (data.size() < wanted)
            if (! receiveMore())
                return finish();
        request.body = data.substr (0, wanted);
    }
    else if (equalsIgnoringCase (request.header ("Transfer-Encoding"), "chunked"))
    {
        // Each chunk is a hex size line, that many data bytes and a CRLF, and a size of zero ends
        // the body. Example: 5, CRLF, hello, CRLF, then 0, CRLF, CRLF appends hello; the zero
        // chunk then needs 1+2+0+2 = 5 bytes and consumes exactly them. strtoull stops at the
        // first non-hex character, so anything after the digits on the size line is ignored.
        for (;;)
        {
            size_t lineEnd;
            while ((lineEnd = data.find ("\r\n")) == std::string::npos)
                if (! receiveMore())
                    return finish();
            const auto size = (size_t) std::strtoull (data.substr (0, lineEnd).c_str(), nullptr, 16);
            // Waits for the size line, its CRLF, the data and the CRLF after it, so the erase
            // below removes exactly one whole chunk.
            while (data.size() < lineEnd + 2 + size + 2)
                if (! receiveMore())
                    return finish();
            request.body += data.substr (lineEnd + 2, size);
            data.erase (0, lineEnd + 2 + size + 2);
            if (size == 0)
                break;
        }
    }

    ScriptedReply script;
    // releases is read before the request is recorded, so a releaseHeldReplies call made once a
    // test can see the request, for instance after waitForRequests, always differs from this
    // snapshot and frees the reply.
    const int releasesSeen = releases.load();
    {
        const std::lock_guard<std::mutex> lock (mutex);
        requests.push_back (request);
        // The reply is copied under the lock that records the request, so each request is answered
        // by the script current when it was recorded, even if setReply runs while it waits.
        script = reply;
    }
    // Notified after the lock is released; waitForRequests rechecks the count itself.
    arrived.notify_all();

    // A held reply waits without limit until the release counter moves from its snapshot; if the
    // client leaves or the server stops first, nothing is sent.
    if (script.held && ! waitWhileOpen (fd, -1, [&] { return releases.load() != releasesSeen; }))
        return finish();

    if (script.hang)
    {
        // The wait's result does not matter: whether the client left or the server stopped, the
        // connection closes without any response.
        waitWhileOpen (fd, -1);
        return finish();
    }
    // The delay runs after any hold, so a held reply with a delay goes out delayMs after its
    // release; a client that leaves during the delay gets nothing.
    if (script.delayMs > 0 && ! waitWhileOpen (fd, script.delayMs))
        return finish();

    // Scripted headers go first in their order, then Connection: close, since each connection
    // serves one request, then the framing header chosen below.
    std::string head = "HTTP/1.1 " + std::to_string (script.status) + " " + reasonPhrase (script.status) + "\r\n";
    for (const auto& [key, value] : script.headers)
        head += key + ": " + value + "\r\n";
    head += "Connection: close\r\n";

    std::string payload;
    switch (script.framing)
    {
        case ScriptedReply::Framing::contentLength:
            head += "Content-Length: " + std::to_string (script.body.size()) + "\r\n";
            payload = script.body;
            break;
        // Announces the full length but sends at most truncateAt bytes before closing. Example: a
        // 4000-byte body with truncateAt 3000 sends Content-Length 4000 and then 3000 bytes.
        case ScriptedReply::Framing::truncated:
            head += "Content-Length: " + std::to_string (script.body.size()) + "\r\n";
            payload = script.body.substr (0, std::min (script.truncateAt, script.body.size()));
            break;
        // No length header: only the write shutdown after the payload tells the client the body
        // has ended.
        case ScriptedReply::Framing::untilClose: payload = script.body; break;
        case ScriptedReply::Framing::chunked:
            head += "Transfer-Encoding: chunked\r\n";
            // Splits the body into 1000-byte pieces, each preceded by its size in lowercase hex.
            // Example: 2500 bytes gives sizes 3e8, 3e8 and 1f4, then the zero chunk; an empty body
            // gives only the zero chunk.
            for (size_t at = 0; at < script.body.size(); at += 1000)
            {
                const auto piece = script.body.substr (at, 1000);
                char size[32];
                std::snprintf (size, sizeof (size), "%zx\r\n", piece.size());
                payload += size + piece + "\r\n";
            }
            payload += "0\r\n\r\n";
            break;
    }
    head += "\r\n";

    if (! sendAll (fd, head))
        return finish();
    // The status and headers, with their length or framing, are already out, so withholding the
    // payload leaves the client waiting for a body that never arrives.
    if (script.hangAfterHeaders)
    {
        waitWhileOpen (fd, -1);
        return finish();
    }
    // A failed payload send is not handled separately. Shutting down only the write side sends end
    // of stream, which ends an untilClose body, while the read side stays open for the wait below.
    sendAll (fd, payload);
    ::shutdown (fd, SHUT_WR);
    waitWhileOpen (fd, 2000); // lets the client read everything before the close
    finish();
}
} // namespace Lanternmoth::Testing
