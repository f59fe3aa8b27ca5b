// Help pages and e-mail through stand-ins for xdg-open and xdg-email put first on PATH; each
// stand-in records the arguments it was given, NUL-separated.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/CRegValueBase.h"
#include "core/net/HelpLauncher.h"
#include "core/net/SendFileTo.h"
#include "tests/support/TempDir.h"
#include "core/net/VendorAddresses.h"
#include "platform/Prompt.h"
#include "platform/ScopeGuard.h"
#include "platform/SettingsStore.h"

using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

using Args = std::vector<std::string>;

Args SplitNul(const std::string& s) {
    Args out;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '\0') {
            out.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

class FakeDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(records);
        oldPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // A stand-in program: records its arguments in records/<name>.<pid>, then exits with code.
    void Fake(const std::string& name, int code) {
        std::string script = "#!/bin/sh\nout='" + records + "/" + name +
                             ".'$$\nprintf '%s\\0' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n"
                             "exit " + std::to_string(code) + "\n";
        WriteFile(bin + "/" + name, script);
        chmod((bin + "/" + name).c_str(), 0755);
    }

    std::vector<Args> Records() {
        std::vector<Args> all;
        for (const auto& e : std::filesystem::directory_iterator(records))
            if (e.path().extension() != ".tmp") all.push_back(SplitNul(ReadFile(e.path())));
        return all;
    }
    // The records once every stand-in started so far has ended. Its caller does not wait for
    // xdg-open, but starts it as a child of this process before returning, so the records are
    // complete when no live child is left. The look is repeated until then, bounded only so
    // that a stand-in that never ends fails the test instead of hanging it.
    std::vector<Args> RecordsOnceStandInsEnded() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (LiveChildren() > 0) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "a stand-in did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Records();
    }
    // Children of this process that have not ended (a zombie has ended: its record is written).
    static int LiveChildren() {
        int live = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc")) {
            const std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::string stat;  // empty when the process has gone meanwhile
            std::getline(std::ifstream(e.path() / "stat"), stat);
            const size_t close = stat.rfind(')');
            if (close == std::string::npos) continue;
            char state = 0;
            long parent = 0;
            if (sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
            if (parent == long(getpid()) && state != 'Z' && state != 'X') ++live;
        }
        return live;
    }

    TempDir dir;
    std::string bin = dir / "bin";
    std::string records = dir / "records";
    std::string oldPath;
};

TEST(HelpTopics, PageOfEveryTopic) {
    const char* pages[] = {"encryption", "decryption",        "keyfiles", "selfextracting",
                           "zips",       "emails",            "gettingstarted", "startguide",
                           "changingpasswords", "shredding",  "newuser",  "import",
                           "gettingstarted",    "projects",   "cloud"};
    for (int topic = 0; topic <= 14; ++topic)
        EXPECT_EQ(HelpLauncher::PageName(topic), pages[topic]) << topic;
    for (int topic : {-1, 15, 1000, -2147483647 - 1})
        EXPECT_EQ(HelpLauncher::PageName(topic), "gettingstarted") << topic;
    EXPECT_EQ(HelpLauncher::TopicAddress("https://help.example", 9),
              "https://help.example/t2help/windows/shredding.html");
    EXPECT_EQ(HelpLauncher::TopicAddress("https://help.example/", 3),
              "https://help.example/t2help/windows/selfextracting.html");
}

TEST_F(FakeDesktop, HelpTopicOpensItsPageInTheBrowser) {
    Fake("xdg-open", 0);
    CRegString site("Software\\Tresora2Pro\\HelpSiteUrl");
    // The address goes with the test: the next one in this process has none.
    const Tresora::Platform::ScopeGuard removed([&site] {
        Tresora::Platform::SettingsStore::ForCurrentUser().Delete(
            site.GetRoot(), site.GetKeyPath(), site.GetValueName());
    });
    site = "https://help.example/docs";
    ASSERT_TRUE(site.LastWriteSucceeded());
    HelpLauncher().ShowHelpTopic(3);
    auto got = RecordsOnceStandInsEnded();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Args{"https://help.example/docs/t2help/windows/selfextracting.html"}));
}

TEST_F(FakeDesktop, NothingOpensWithoutAnAddress) {
    Fake("xdg-open", 0);
    ASSERT_EQ(Tresora::Utils::HelpSiteAddress(), "");
    auto prompt = std::make_shared<Tresora::Platform::ScriptedPrompt>();
    Tresora::Platform::ScopedPrompt scoped(prompt);
    // Help and the latest-version page tell the user that no address is set, each naming
    // its setting.
    HelpLauncher().ShowHelpTopic(0);
    EXPECT_FALSE(OpenVendorPage(Tresora::Utils::LatestVersionAddress(), "LatestVersionUrl"));
    const auto told = prompt->Requests();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].text.find("\"HelpSiteUrl\""), CString::npos) << told[0].text;
    EXPECT_NE(told[1].text.find("\"LatestVersionUrl\""), CString::npos) << told[1].text;
    EXPECT_FALSE(OpenUrl(""));
    // An address handed over afterwards is the only one that arrives.
    EXPECT_TRUE(OpenUrl("https://example.org/a b?x=1&y=\"2\""));
    auto got = RecordsOnceStandInsEnded();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Args{"https://example.org/a b?x=1&y=\"2\""}));
}

TEST_F(FakeDesktop, OpenUrlWithoutAnOpener) {
    setenv("PATH", bin.c_str(), 1);  // no xdg-open anywhere
    EXPECT_FALSE(OpenUrl("https://example.org/"));
}

TEST_F(FakeDesktop, MailHandsTheFileToXdgEmail) {
    Fake("xdg-email", 0);
    std::string file = dir / "report 1.t2p";
    WriteFile(file, "x");
    Tresora::Utils::SendFileTo mail;
    EXPECT_TRUE(mail.SendMail(nullptr, file, ""));
    EXPECT_TRUE(mail.SendMail(nullptr, file, "Encrypted: \xC3\xA4 $HOME `id`"));
    // A relative path goes out absolute.
    std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(mail.SendMail(nullptr, "report 1.t2p", ""));
    std::filesystem::current_path(cwd);

    auto got = Records();
    ASSERT_EQ(got.size(), 3u);
    std::sort(got.begin(), got.end(), [](const Args& a, const Args& b) { return a.size() < b.size(); });
    EXPECT_EQ(got[0], (Args{"--utf8", "--attach", file}));
    EXPECT_EQ(got[1], (Args{"--utf8", "--attach", file}));
    EXPECT_EQ(got[2], (Args{"--utf8", "--subject", "Encrypted: \xC3\xA4 $HOME `id`", "--attach", file}));
}

TEST_F(FakeDesktop, MailReportsTheRealOutcome) {
    std::string file = dir / "a.t2p";
    WriteFile(file, "x");
    Tresora::Utils::SendFileTo mail;
    for (int code : {1, 2, 3, 4}) {
        Fake("xdg-email", code);
        EXPECT_FALSE(mail.SendMail(nullptr, file, "s")) << code;
    }
    EXPECT_FALSE(mail.SendMail(nullptr, "", "s"));
    setenv("PATH", bin.c_str(), 1);
    std::filesystem::remove(bin + "/xdg-email");
    EXPECT_FALSE(mail.SendMail(nullptr, file, "s"));  // no xdg-email at all
}

// The real xdg-email refuses a file that does not exist before it starts any mail program.
TEST_F(FakeDesktop, RealXdgEmailRefusesAMissingFile) {
    if (access("/usr/bin/xdg-email", X_OK) != 0) GTEST_SKIP() << "xdg-utils is not installed (scripts/install-deps)";
    setenv("PATH", ("/usr/bin:/bin:" + oldPath).c_str(), 1);
    Tresora::Utils::SendFileTo mail;
    EXPECT_FALSE(mail.SendMail(nullptr, dir / "missing.t2p", ""));
}

}  // namespace
