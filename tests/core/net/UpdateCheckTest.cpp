// The update check against a server on 127.0.0.1 that the test runs itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/core/net/TestHttpServer.h"
#include "core/net/UpdateCheck.h"
#include "core/net/VendorAddresses.h"

using Tresora::Utils::CUpdateCheck;

namespace {

// The running build number, worked out from the configured file version a.b.c.d: c*65536+d.
uint32_t RunningBuild() {
    unsigned a, b, c, d;
    EXPECT_EQ(sscanf(TRESORA_FILE_VERSION, "%u.%u.%u.%u", &a, &b, &c, &d), 4);
    return (c << 16) | d;
}

TEST(UpdateCheckParse, BuildNumberAtTheStartOfTheText) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t number;
    } cases[] = {
        {"3|7.0.0.3|Tresora", true, 3},
        {"  \t42\r\n", true, 42},
        {"+7", true, 7},
        {"12abc", true, 12},
        {"4294967295", true, 4294967295u},
        {"", false, 0},
        {"abc", false, 0},
        {"<html>404</html>", false, 0},
        {"-1", false, 0},             // would read as 0xFFFFFFFF, i.e. always "newer"
        {"- 5", false, 0},
        {"4294967296", false, 0},     // does not fit 32 bits
        {"4294967299", false, 0},     // ... and must not wrap around to 3
        {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // The preset is not compared after a refusal: the test leaves open what a failed parse
        // does to n.
        uint32_t n = 12345;
        EXPECT_EQ(CUpdateCheck::ParseBuildNumber(c.text, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.number) << c.text;
        }
    }
}

TEST(UpdateCheck, AnswersOfTheServer) {
    const uint32_t b = RunningBuild();
    // With b at 0 the "older" case would wrap to 4294967295 and become the newest build of all.
    ASSERT_GT(b, 0u);
    // With b = 3 this is 510 spaces, the 3 as byte 511 and the 9 as byte 512. A reader that went
    // past the limit would see 39 and report an update.
    const std::string cutAtTheLimit =  // the number is cut by the 511-byte limit to b
        std::string(511 - std::to_string(b).size(), ' ') + std::to_string(b) + "9";
    // Several rows carry a number that would count as newer if one rule were dropped. 4294967296 +
    // b + 1 cut to 32 bits is b + 1, and the 404 and 500 answers hold b + 1 as well, so only the
    // status can turn them down. The over-long body is 8 MiB behind a valid newer number, which
    // must still be found.
    struct Case {
        const char* what;
        int status;
        std::string body;
        bool newer;
    } cases[] = {
        {"newer", 200, std::to_string(b + 1) + "|7.0.0.99|more fields", true},
        {"equal", 200, std::to_string(b) + "|x", false},
        {"older", 200, std::to_string(b - 1), false},
        {"garbage", 200, "<html><body>hello</body></html>", false},
        {"negative", 200, "-1|x", false},
        {"wraps past 32 bits", 200, std::to_string(4294967296ull + b + 1), false},
        {"empty", 200, "", false},
        {"cut at 511 bytes", 200, cutAtTheLimit, false},
        {"over-long answer is not read whole", 200,
         std::to_string(b + 1) + "|" + std::string(8 << 20, 'x'), true},
        {"not found", 404, std::to_string(b + 1), false},
        {"server error", 500, std::to_string(b + 1), false},
    };
    for (const Case& c : cases) {
        // A new server for each case, so the count of one below also shows that the check sends no
        // second request.
        TestHttpServer server({c.status, c.body, false});
        CUpdateCheck check;
        EXPECT_EQ(check.Check(server.Url("/files/Latest/latest7.txt")), c.newer) << c.what;
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u) << c.what;
        const std::string& r = requests[0];
        EXPECT_EQ(r.substr(0, r.find("\r\n")), "GET /files/Latest/latest7.txt HTTP/1.1") << c.what;
        EXPECT_NE(r.find("\r\nUser-Agent: Update search\r\n"), std::string::npos) << r;
        // No closing CRLF in this pattern: the server cuts the head before the blank line, so the
        // last header is stored without one.
        EXPECT_NE(r.find("\r\nPragma: no-cache"), std::string::npos) << r;
        EXPECT_NE(r.find("\r\nCache-Control: no-cache"), std::string::npos) << r;
        EXPECT_NE(r.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port())),
                  std::string::npos) << r;
    }
}

TEST(UpdateCheck, RefusedConnectionIsNoUpdate) {
    CUpdateCheck check;
    EXPECT_FALSE(check.Check("http://127.0.0.1:" + std::to_string(TestHttpServer::ClosedPort()) +
                             "/latest7.txt"));
}

TEST(UpdateCheck, StalledServerTimesOut) {
    TestHttpServer server({200, "", true});
    CUpdateCheck check;
    // Short limits keep the test quick; the server itself would hold the connection until the
    // client leaves or the server is destroyed.
    check.SetTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(300));
    EXPECT_FALSE(check.Check(server.Url("/latest7.txt")));
    // The recorded head shows that connecting and sending worked, so the false result comes from
    // the missing answer.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(UpdateCheck, NoRequestWithoutAnAddress) {
    // This server would answer normally, so any fetch that slipped through would show up in its
    // request list at the end.
    TestHttpServer server({200, "999999", false});
    // The address setting is empty until someone sets it.
    EXPECT_EQ(Tresora::Utils::UpdateCheckAddress(), "");
    CUpdateCheck check;
    EXPECT_FALSE(check.Check(Tresora::Utils::UpdateCheckAddress()));
    // Addresses that are not http(s), or not addresses at all, are not fetched either.
    for (const char* bad : {"ftp://127.0.0.1/latest7.txt", "file:///etc/hostname",
                            "127.0.0.1 latest7.txt", "not an address"})
        EXPECT_FALSE(check.Check(bad)) << bad;
    // Host and port are those of the running server, so only the length, over 1100 characters, can
    // be the reason for the refusal.
    std::string tooLong = server.Url("/" + std::string(1100, 'a'));
    EXPECT_FALSE(check.Check(tooLong));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
