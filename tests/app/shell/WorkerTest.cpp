// The start-up worker against HTTP servers on 127.0.0.1 run by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/settings/CRegValueBase.h"
#include "app/shell/ShellConstants.h"
#include "app/shell/StartupWorker.h"
#include "tests/core/net/TestHttpServer.h"

using namespace Tresora::Shell;

namespace {

void SetText(const char* name, const std::string& value) {
    CRegString s(SettingsKey + "\\" + name, CString(), 1);
    s = value;
}
unsigned long Dword(const CString& path, unsigned long def) {
    return CRegDWORD(path, def, 1).read();
}

class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetText("UpdateCheckUrl", "");
        SetText("UsageReportUrl", "");
        CRegDWORD count(SettingsKey + "\\UsageCount", 0, 1);
        count = 0;
        CRegDWORD update(UpdateFlagRegistryValue, 0, 1);
        update = 7;  // neither answer
    }
    void RunOnce(std::atomic<bool>* flag) {
        std::atomic<bool> abort{false};
        StartupWorker::Run(abort, flag);
    }
};

TEST_F(WorkerTest, NewerVersionSetsUpdateAndTheFlagThenReportsUsage) {
    TestHttpServer versions({200, "99999999|9.0.0.0|Tresora"});
    TestHttpServer usage({200, "thanks"});
    SetText("UpdateCheckUrl", versions.Url("//files//Latest//latest7.txt"));
    SetText("UsageReportUrl", usage.Url("/usage7.php"));
    std::atomic<bool> flag{false};
    RunOnce(&flag);
    EXPECT_EQ(Dword(UpdateFlagRegistryValue, 9), 1u);
    EXPECT_TRUE(flag.load());
    ASSERT_EQ(versions.Requests().size(), 1u);
    EXPECT_EQ(versions.Requests()[0].substr(0, versions.Requests()[0].find("\r\n")),
              "GET //files//Latest//latest7.txt HTTP/1.1");
    ASSERT_EQ(usage.Requests().size(), 1u);
    const std::string host = "127.0.0.1:" + std::to_string(usage.Port());
    EXPECT_EQ(usage.Requests()[0],
              "GET /usage7.php?code=0 HTTP/1.1\r\n"
              "Host: " + host + "\r\n"
              "User-Agent: Hack-o-Matic ver 0.01\r\n"
              "Accept: text/*\r\n"
              "Content-Type: application/x-www-form-urlencoded");
    EXPECT_EQ(Dword(SettingsKey + "\\UsageCount", 0), 1u);

    // The next start: no newer version, and the count that went out is the new one.
    TestHttpServer same({200, "1"});
    SetText("UpdateCheckUrl", same.Url("/latest7.txt"));
    std::atomic<bool> second{false};
    RunOnce(&second);
    EXPECT_EQ(Dword(UpdateFlagRegistryValue, 9), 0u);
    EXPECT_FALSE(second.load());
    ASSERT_EQ(usage.Requests().size(), 2u);
    EXPECT_EQ(usage.Requests()[1].rfind("GET /usage7.php?code=1 HTTP/1.1\r\n", 0), 0u);
}

TEST_F(WorkerTest, OneRequestOnAServerError) {
    TestHttpServer failing({500, "oops"});
    SetText("UpdateCheckUrl", failing.Url("/v"));
    SetText("UsageReportUrl", failing.Url("/u"));
    RunOnce(nullptr);
    EXPECT_EQ(Dword(UpdateFlagRegistryValue, 9), 0u);
    ASSERT_EQ(failing.Requests().size(), 2u);  // one check, one report, no retry
    EXPECT_EQ(failing.Requests()[1].rfind("GET /u?code=0 ", 0), 0u);
}

TEST_F(WorkerTest, NothingGoesOutWhileTheAddressesAreEmpty) {
    TestHttpServer server({200, "99999999"});
    std::atomic<bool> flag{false};
    RunOnce(&flag);
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(Dword(UpdateFlagRegistryValue, 9), 0u);
    EXPECT_FALSE(flag.load());
    EXPECT_EQ(Dword(SettingsKey + "\\UsageCount", 0), 0u);
}

TEST_F(WorkerTest, StopEndsAStalledTransferAndJoins) {
    TestHttpServer stalled({200, "", true});
    SetText("UpdateCheckUrl", stalled.Url("/v"));
    auto flag = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<StartupWorker>();
    worker->Start(flag);
    // Wait until the request is in, so the transfer is under way.
    for (int i = 0; i < 1000 && stalled.Requests().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(stalled.Requests().size(), 1u);
    // Left alone, the stalled transfer would end only at the check's own 30 s limit: a Stop
    // that returns well before it has aborted the transfer. The margin is wide for a busy
    // machine.
    auto stopped = std::async(std::launch::async, [&] { worker->Stop(); });
    ASSERT_EQ(stopped.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(flag->load());
    EXPECT_EQ(Dword(UpdateFlagRegistryValue, 9), 7u);  // an aborted check stores nothing
}

}  // namespace
