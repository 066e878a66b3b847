/*
 * Runs BackendClient against LocalHttpServer, a local HTTP server whose scripted replies and
 * recorded requests let each test see both the exact bytes the client sent and how it reads the
 * reply. Object bodies posted under the "/functions/v1/" prefix gain app_version, platform and os
 * keys, and crash reports also gain ids; these additions land on the caller's own object. Replies
 * are read into a BackendResponse whose connected, statusCode and json fields the tests check
 * across size, nesting, framing, redirect and failure cases. Cancellation, address and key
 * validation, and refusal of an untrusted TLS certificate are checked by counting the connections
 * the server sees.
 */
#include "services/BackendClient.h"
#include "services/BackendJson.h"
#include "services/tests/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Lanternmoth;
using namespace Lanternmoth::Testing;

namespace
{
const juce::String key = "test-key-5f2c";

juce::String operatingSystem() { return juce::SystemStats::getOperatingSystemName(); }

// The head is 24 bytes and the tail 2, so totalBytes must be at least 26. For 262144 the pad holds
// 262118 x characters.
std::string paddedObject (size_t totalBytes)
{
    // {"reference":"R","pad":"xxxx"} of exactly totalBytes bytes.
    const std::string head = "{\"reference\":\"R\",\"pad\":\"";
    const std::string tail = "\"}";
    return head + std::string (totalBytes - head.size() - tail.size(), 'x') + tail;
}

std::string nestedObject (int depth)
{
    // Depth counts object levels: depth 1 is this object alone, and depth 3 gives
    // {"a":{"a":{"reference":"R"}}}.
    std::string text = "{\"reference\":\"R\"}";
    for (int i = 1; i < depth; ++i)
        text = "{\"a\":" + text + "}";
    return text;
}

juce::var makeObject (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    // The var takes shared ownership of the DynamicObject, and copies of the var refer to the same
    // object. This is how postJson's additions become visible to the caller. Properties keep
    // insertion order, which the exact body comparisons rely on.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

double millisecondsSince (double start) { return juce::Time::getMillisecondCounterHiRes() - start; }
} // namespace

TEST (BackendClient, PostsJsonWithTheKeyHeaderAndTheAddedKeysInOrder)
{
    LocalHttpServer server;
    server.setReply (ScriptedReply::json (R"({"reference":"abc"})"));
    BackendClient client (server.getBaseUrl(), key);

    // The caller's keys go first in insertion order, then app_version, platform and os are
    // appended.
    const auto body = makeObject ({ { "b", "x" }, { "a", 1 }, { "t", true } });
    const auto response = client.postJson ("/functions/v1/echo", body);

    EXPECT_TRUE (response.connected);
    EXPECT_EQ (response.statusCode, 200);
    EXPECT_EQ (response.json.getProperty ("reference", {}), "abc");

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ (r.method, "POST");
    EXPECT_EQ (r.target, "/functions/v1/echo");
    EXPECT_EQ (r.header ("Content-Type"), "application/json");
    EXPECT_EQ (r.countHeaders ("Content-Type"), 1);
    EXPECT_EQ (r.header ("apikey"), key.toStdString());
    EXPECT_EQ (r.countHeaders ("apikey"), 1);
    // The os value comes from the running machine's name, encoded with toStrictJson, so the
    // expected body matches on any host.
    EXPECT_EQ (juce::String::fromUTF8 (r.body.data(), (int) r.body.size()),
               R"({"b":"x","a":1,"t":true,"app_version":"1.1.4","platform":"linux","os":)"
                   + toStrictJson (operatingSystem()) + "}");

    // The caller's object gained the keys as well.
    EXPECT_EQ (body.getProperty ("platform", {}), "linux");
}

TEST (BackendClient, ExistingKeysKeepTheirValuesAndOtherBodiesGoUnchanged)
{
    LocalHttpServer server;
    server.setReply (ScriptedReply::json ("{}"));
    BackendClient client (server.getBaseUrl(), key);

    // Keys already present keep both their value and their position, so only app_version is
    // appended here.
    client.postJson ("/functions/v1/echo", makeObject ({ { "os", "custom" }, { "platform", 7 } }));
    // Paths outside the prefix, arrays and strings are posted exactly as serialised.
    client.postJson ("/other/path", makeObject ({ { "a", 1 } }));
    client.postJson ("/functions/v1/echo", juce::Array<juce::var> { 1, 2 });
    client.postJson ("/functions/v1/echo", "text");
    client.postJson ("/Functions/v1/echo", makeObject ({ { "a", 1 } })); // the prefix is case-sensitive

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 5u);
    EXPECT_EQ (requests[0].body, R"({"os":"custom","platform":7,"app_version":"1.1.4"})");
    EXPECT_EQ (requests[1].body, R"({"a":1})");
    EXPECT_EQ (requests[2].body, "[1,2]");
    EXPECT_EQ (requests[3].body, "\"text\"");
    EXPECT_EQ (requests[4].body, R"({"a":1})");
}

TEST (BackendClient, TrailingSlashesOfTheAddressLeaveOneSlashBeforeThePath)
{
    LocalHttpServer server;
    server.setReply (ScriptedReply::json ("{}"));
    // Every trailing slash is dropped from the base, so the path's own leading slash is the only
    // one left.
    BackendClient client (server.getBaseUrl() + "///", key);
    EXPECT_EQ (client.getEndpoint().getBaseUrl(), server.getBaseUrl());

    // An empty payload still produces a request to the crash-report path.
    client.postCrashReport ("lanternmoth", "lanternmoth", {});
    ASSERT_EQ (server.getRequestCount(), 1u);
    EXPECT_EQ (server.getRequests()[0].target, "/functions/v1/crash-report");
}

TEST (BackendClient, CrashReportIdsReplaceEarlierValuesOnTheCallersObject)
{
    LocalHttpServer server;
    server.setReply (ScriptedReply::json ("{}"));
    BackendClient client (server.getBaseUrl(), key);

    // client_id is overwritten where it stands, and product_id is appended before the common keys.
    const auto payload = makeObject ({ { "client_id", "old" }, { "x", 1 } });
    client.postCrashReport ("lanternmoth", "lanternmoth", payload);
    // A non-object payload is replaced by a new object that holds only the ids and the common
    // keys.
    client.postCrashReport ("c", "p", juce::Array<juce::var> { 1 });

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 2u);
    const auto os = toStrictJson (operatingSystem()).toStdString();
    EXPECT_EQ (
        requests[0].body,
        R"({"client_id":"lanternmoth","x":1,"product_id":"lanternmoth","app_version":"1.1.4","platform":"linux","os":)"
            + os + "}");
    EXPECT_EQ (requests[1].body,
               R"({"client_id":"c","product_id":"p","app_version":"1.1.4","platform":"linux","os":)" + os + "}");
    EXPECT_EQ (payload.getProperty ("product_id", {}), "lanternmoth");
}

TEST (BackendClient, RepliesOfEveryKindGiveAStatusAndAJsonObjectOrNothing)
{
    using Framing = ScriptedReply::Framing;
    struct Case
    {
        const char* what;
        int status;
        std::string body;
        Framing framing;
        bool parsed;
    };

    // Each case gives a status, a body and a framing. The status must always pass through; json
    // must be an object only for a top-level object of at most 262144 bytes and at most 32 levels
    // of nesting, under every framing. The deep-bracket and invalid UTF-8 bodies must both be
    // rejected.
    const Case cases[] = {
        { "200 object", 200, R"({"reference":"R"})", Framing::contentLength, true },
        { "404 object", 404, R"({"reference":"R"})", Framing::contentLength, true },
        { "500 text", 500, "Internal error", Framing::contentLength, false },
        { "empty", 200, "", Framing::contentLength, false },
        { "not JSON", 200, "<html>hello</html>", Framing::contentLength, false },
        { "array", 200, R"([{"reference":"R"}])", Framing::contentLength, false },
        { "262144 bytes", 200, paddedObject (262144), Framing::contentLength, true },
        { "262145 bytes", 200, paddedObject (262145), Framing::contentLength, false },
        { "262144 bytes chunked", 200, paddedObject (262144), Framing::chunked, true },
        { "262145 bytes chunked", 200, paddedObject (262145), Framing::chunked, false },
        { "262145 bytes until close", 200, paddedObject (262145), Framing::untilClose, false },
        { "until close", 200, R"({"reference":"R"})", Framing::untilClose, true },
        { "nesting 32", 200, nestedObject (32), Framing::contentLength, true },
        { "nesting 33", 200, nestedObject (33), Framing::contentLength, false },
        { "deep brackets", 200, "{\"a\":" + std::string (65536, '['), Framing::contentLength, false },
        { "invalid UTF-8", 200, "{\"reference\":\"\xff\xfe\"}", Framing::contentLength, false },
    };

    LocalHttpServer server;
    BackendClient client (server.getBaseUrl(), key);
    // One server and one client serve all cases; setReply before each post changes what the next
    // request gets.
    for (const auto& c : cases)
    {
        auto reply = ScriptedReply::json (c.body, c.status);
        reply.framing = c.framing;
        server.setReply (reply);

        const auto response = client.postJson ("/functions/v1/crash-report", makeObject ({}));
        EXPECT_TRUE (response.connected) << c.what;
        EXPECT_EQ (response.statusCode, c.status) << c.what;
        EXPECT_EQ (response.json.isObject(), c.parsed) << c.what;
    }
}

TEST (BackendClient, AReplyCutShortIsConnectedButCarriesNoJson)
{
    LocalHttpServer server;
    auto reply = ScriptedReply::json (R"({"reference":"R","pad":")" + std::string (5000, 'x') + "\"}");
    reply.framing = ScriptedReply::Framing::truncated;
    // The body is over 5000 bytes but only its first 2000 are sent. The status line arrived, so
    // connected is true, but a partial body gives no JSON.
    reply.truncateAt = 2000;
    server.setReply (reply);

    const auto response =
        BackendClient (server.getBaseUrl(), key).postJson ("/functions/v1/crash-report", makeObject ({}));
    EXPECT_TRUE (response.connected);
    EXPECT_EQ (response.statusCode, 200);
    EXPECT_TRUE (response.json.isVoid());
}

TEST (BackendClient, ARedirectIsNeverFollowed)
{
    LocalHttpServer target, server;
    target.setReply (ScriptedReply::json (R"({"reference":"followed"})"));
    // The first server answers with a 302 that points at the second server.
    server.setReply (ScriptedReply::redirect ((target.getBaseUrl() + "/functions/v1/crash-report").toStdString()));

    const auto response =
        BackendClient (server.getBaseUrl(), key).postJson ("/functions/v1/crash-report", makeObject ({}));
    EXPECT_TRUE (response.connected);
    EXPECT_EQ (response.statusCode, 302);
    EXPECT_TRUE (response.json.isVoid());
    // The 302 is returned as it is. The target server's zero connections show that the Location
    // header was ignored.
    EXPECT_EQ (server.getRequestCount(), 1u);
    EXPECT_EQ (target.getConnectionCount(), 0);
}

TEST (BackendClient, ARefusedConnectionIsNotConnected)
{
    // findUnusedPort gives a port with no listener, so the connection is refused: not connected
    // and status 0.
    const auto response = BackendClient ("http://127.0.0.1:" + juce::String (LocalHttpServer::findUnusedPort()), key)
                              .postJson ("/functions/v1/crash-report", makeObject ({}));
    EXPECT_FALSE (response.connected);
    EXPECT_EQ (response.statusCode, 0);
    EXPECT_TRUE (response.json.isVoid());
}

TEST (BackendClient, CancelBeforePostingMakesNoRequest)
{
    LocalHttpServer server;
    BackendClient client (server.getBaseUrl(), key);
    // A cancel made before posting stays in effect for the later post.
    client.cancel();

    const auto response = client.postJson ("/functions/v1/crash-report", makeObject ({}));
    EXPECT_FALSE (response.connected);
    EXPECT_EQ (response.statusCode, 0);
    // The pause gives any stray connection time to reach the server before the count is read.
    juce::Thread::sleep (50);
    EXPECT_EQ (server.getConnectionCount(), 0);
}

TEST (BackendClient, CancelEndsAHangingRequestLongBeforeItsTimeOut)
{
    for (const bool headersFirst : { false, true })
    {
        LocalHttpServer server;
        ScriptedReply reply;
        // The first pass hangs before any header. The second sends headers announcing 100 bytes
        // and then never sends the body or closes.
        reply.hang = ! headersFirst;
        reply.hangAfterHeaders = headersFirst;
        reply.framing = ScriptedReply::Framing::untilClose;
        reply.headers.emplace_back ("Content-Length", "100");
        server.setReply (reply);

        BackendClient client (server.getBaseUrl(), key);
        BackendResponse response;
        std::atomic<bool> done { false };
        std::thread worker (
            [&]
            {
                response = client.postJson ("/functions/v1/crash-report", makeObject ({}));
                done = true;
            });

        // The client is blocked once the server has seen the request; the short sleep lets it
        // settle into its read before cancel is called from this thread.
        ASSERT_TRUE (server.waitForRequests (1));
        juce::Thread::sleep (50);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        client.cancel();
        EXPECT_TRUE (waitUntil ([&] { return done.load(); }, 3000)) << "headers first: " << headersFirst;
        EXPECT_LT (millisecondsSince (start), 3000.0);
        // Joining makes the worker's write to response visible before the checks below.
        worker.join();

        // Even when headers were already received, a cancelled request reports not connected.
        EXPECT_FALSE (response.connected);
        EXPECT_TRUE (response.json.isVoid());
    }
}

TEST (BackendClient, WithoutAUsableAddressOrKeyNoRequestIsMade)
{
    LocalHttpServer server;
    server.setReply (ScriptedReply::json (R"({"reference":"R"})"));
    const auto local = server.getBaseUrl();
    const auto port = juce::String (server.getPort());

    // Covers an empty address and an empty key, keys holding CR or LF that would split the apikey
    // header, a non-HTTP scheme, a missing scheme, user info before the host, and trailing
    // whitespace.
    const std::pair<juce::String, juce::String> endpoints[] = {
        { "", key },
        { local, "" },
        { local, "key\r\nX-Injected: 1" },
        { local, "key\nX-Injected: 1" },
        { local, "key\r" },
        { "ftp://127.0.0.1:" + port, key },
        { "127.0.0.1:" + port, key },
        { "http://127.0.0.1@127.0.0.1:" + port, key },
        { "http://127.0.0.1:" + port + " ", key },
    };

    for (const auto& [address, apiKey] : endpoints)
    {
        BackendClient client (address, apiKey);
        const auto response = client.postJson ("/functions/v1/crash-report", makeObject ({}));
        EXPECT_FALSE (response.connected) << address << " / " << apiKey;
    }
    juce::Thread::sleep (50);
    // None of these posts may have opened a connection.
    EXPECT_EQ (server.getConnectionCount(), 0);

    // The product's own build settings name no backend.
    EXPECT_FALSE (BackendEndpoint::fromBuildSettings().isUsable());
    // A default-constructed client, built from those settings, does not connect either.
    EXPECT_FALSE (BackendClient().postJson ("/functions/v1/crash-report", makeObject ({})).connected);
}

TEST (BackendClient, OnlyHttpsOrLoopbackHttpAddressesAreAccepted)
{
    const std::pair<const char*, bool> cases[] = {
        { "https://backend.example.com", true },
        { "HTTPS://backend.example.com:8443", true },
        { "https://backend.example.com/base", true },
        { "http://127.0.0.1", true },
        { "http://127.0.0.1:5000", true },
        { "http://localhost:5000", true },
        { "http://[::1]:5000", true },
        { "http://backend.example.com", false },
        { "http://127.0.0.1.example.com", false },
        { "http://127.0.0.2", false },
        { "http://localhost.example.com", false },
        { "http://127.0.0.1@backend.example.com", false },
        { "http://backend.example.com@127.0.0.1", false },
        { "http://127.0.0.1:port", false },
        { "http://[::1", false },
        { "https://", false },
        { "https://@host", false },
        { "https://host name", false },
        { "https://host\r\nX: y", false },
        { "file:///etc/passwd", false },
        { "", false },
    };
    for (const auto& [address, accepted] : cases)
        EXPECT_EQ (BackendEndpoint::isAcceptableAddress (address), accepted) << address;
}

// A TLS server with a certificate made for the test: no system store trusts
// it, so the client must give up before it sends its request.
TEST (BackendClient, ASelfSignedHttpsServerGetsNoRequest)
{
    // createTempFile gives an unused name, which is then made into a folder.
    const auto folder = juce::File::createTempFile ("tls");
    ASSERT_TRUE (folder.createDirectory());
    const auto cert = folder.getChildFile ("cert.pem"), privateKey = folder.getChildFile ("key.pem");

    juce::ChildProcess openssl;
    ASSERT_TRUE (openssl.start (
        juce::StringArray { "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                            "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                            "-keyout", privateKey.getFullPathName(), "-out", cert.getFullPathName() }))
        << "openssl is needed (scripts/install-deps.sh test installs it)";
    openssl.readAllProcessOutput();
    ASSERT_TRUE (cert.existsAsFile());

    const auto script = folder.getChildFile ("server.py");
    // The script listens on a free port and prints it, then waits up to 10 seconds for one
    // connection. After the handshake it prints "request" only if it read data, and prints
    // "closed" or "handshake-failed" otherwise.
    script.replaceWithText (R"(import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(4)
listener.settimeout(10)
print("port", listener.getsockname()[1], flush=True)
try:
    connection, _ = listener.accept()
except socket.timeout:
    print("no-connection", flush=True)
    sys.exit(0)
connection.settimeout(5)
try:
    tls = context.wrap_socket(connection, server_side=True)
    data = tls.recv(65536)
    print("request" if data else "closed", flush=True)
except Exception as error:
    print("handshake-failed", type(error).__name__, flush=True)
)");

    juce::ChildProcess python;
    ASSERT_TRUE (python.start (juce::StringArray { "python3", script.getFullPathName(), cert.getFullPathName(),
                                                   privateKey.getFullPathName() }));

    std::string firstLine;
    char c;
    // Output is read one byte at a time, up to the first newline, so the port line is taken
    // without waiting for the script to finish.
    while (python.readProcessOutput (&c, 1) == 1 && c != '\n')
        firstLine += c;
    // An rfind at position 0 checks that the line starts with "port "; the number follows those
    // five characters.
    ASSERT_EQ (firstLine.rfind ("port ", 0), 0u) << firstLine;
    const auto port = juce::String (firstLine.substr (5)).getIntValue();

    const auto response = BackendClient ("https://127.0.0.1:" + juce::String (port), key)
                              .postJson ("/functions/v1/crash-report", makeObject ({}));
    // Reading all the remaining output waits until the script has printed how the connection
    // ended.
    const auto rest = python.readAllProcessOutput();

    EXPECT_FALSE (response.connected);
    EXPECT_EQ (response.statusCode, 0);
    // The client refused the certificate during or right after the
    // handshake: the server never read a byte of the request (or the key).
    EXPECT_TRUE (rest.startsWith ("handshake-failed") || rest.startsWith ("closed")) << rest;
    EXPECT_FALSE (rest.contains ("request")) << rest;
    folder.deleteRecursively();
}
