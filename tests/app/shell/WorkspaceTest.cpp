// The frame's wx-free parts: the stored window placement and the update check the user starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <future>
#include <optional>

#include "app/shell/Profile.h"
#include "app/shell/UpdateChecker.h"
#include "app/shell/WindowPlacement.h"
#include "tests/core/net/TestHttpServer.h"

using namespace Tresora::Shell;

namespace {

// What the C library's "%d,%d,%d,%d" reads of a text, with the same minimum size: the way the
// placement has always been read.
std::optional<WindowPlacement> ScanfPlacement(const char* text, int minWidth, int minHeight) {
    WindowPlacement p;
    if (std::sscanf(text, "%d,%d,%d,%d", &p.x, &p.y, &p.width, &p.height) != 4) return std::nullopt;
    if (p.width < minWidth || p.height < minHeight) return std::nullopt;
    return p;
}

TEST(WindowPlacement, ReadsWhatTheStoredTextSays) {
    struct {
        const char* text;
        std::optional<WindowPlacement> expected;
    } cases[] = {
        {"10,20,1000,500", WindowPlacement{10, 20, 1000, 500}},
        {"-1280,-4,900,400", WindowPlacement{-1280, -4, 900, 400}},
        {" 10, +20,\t1000, 500 and more", WindowPlacement{10, 20, 1000, 500}},
        {"10,20,1000,500,7", WindowPlacement{10, 20, 1000, 500}},
        {"10,20,899,500", std::nullopt},     // narrower than the minimum
        {"10,20,1000,399", std::nullopt},    // lower than the minimum
        {"10 ,20,1000,500", std::nullopt},   // white space before a comma
        {"10,20,1000", std::nullopt},
        {"10;20;1000;500", std::nullopt},
        {"10,20,abc,500", std::nullopt},
        {"10,20,+-1000,500", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParsePlacement(c.text, 900, 400), c.expected) << c.text;
        EXPECT_EQ(ScanfPlacement(c.text, 900, 400), c.expected) << c.text;
    }
    // Beyond what an int holds: never a placement.
    EXPECT_EQ(ParsePlacement("10,20,99999999999,500", 900, 400), std::nullopt);
    EXPECT_EQ(ParsePlacement("10,20,-2147483649,500", 0, 0), std::nullopt);
    EXPECT_EQ(ParsePlacement("-2147483648,2147483647,900,400", 900, 400),
              (WindowPlacement{INT32_MIN, INT32_MAX, 900, 400}));
    for (const WindowPlacement& p : {WindowPlacement{0, 0, 900, 400}, WindowPlacement{-5, 7, 1920, 1080}})
        EXPECT_EQ(ParsePlacement(FormatPlacement(p), 900, 400), p);
    EXPECT_EQ(FormatPlacement({-5, 7, 1920, 1080}), "-5,7,1920,1080");
}

TEST(WindowPlacement, WorkspaceRoundTripsThroughTheProfile) {
    WorkspaceState state;
    state.placement = WindowPlacement{30, 40, 1200, 700};
    state.maximized = false;
    state.panes = "layout2|name=LibraryView;dock=4";
    state.statusBar = false;
    SaveWorkspace(state);
    EXPECT_EQ(Profile::GetString("Workspace", "Placement"), "30,40,1200,700");
    WorkspaceState read = LoadWorkspace(900, 400);
    EXPECT_EQ(read.placement, state.placement);
    EXPECT_FALSE(read.maximized);
    EXPECT_EQ(read.panes, state.panes);
    EXPECT_FALSE(read.statusBar);
    // A maximised window keeps the placement it had before; a too small one is not used.
    WorkspaceState maximized;
    maximized.maximized = true;
    SaveWorkspace(maximized);
    read = LoadWorkspace(900, 400);
    EXPECT_TRUE(read.maximized);
    EXPECT_EQ(read.placement, state.placement);
    EXPECT_TRUE(read.statusBar);
    EXPECT_EQ(LoadWorkspace(1300, 400).placement, std::nullopt);
}

TEST(UpdateChecker, AnswersOnceAndStopsAStalledCheck) {
    struct {
        const char* body;
        bool newer;
    } cases[] = {{"99999999|9.0.0.0|Tresora", true}, {"1|1.0.0.0|Tresora", false}};
    for (const auto& c : cases) {
        TestHttpServer server({200, c.body});
        UpdateChecker checker;
        std::promise<bool> answer;
        ASSERT_TRUE(checker.Start(server.Url("/files/Latest/latest7.txt"),
                                  [&](bool newer) { answer.set_value(newer); }));
        EXPECT_EQ(answer.get_future().get(), c.newer) << c.body;
        // Until the owner has taken the answer, no second check starts.
        EXPECT_FALSE(checker.Start(server.Url("/x"), [](bool) { ADD_FAILURE(); }));
        checker.Finished();
        std::promise<bool> again;
        EXPECT_TRUE(checker.Start(server.Url("/files/Latest/latest7.txt"),
                                  [&](bool newer) { again.set_value(newer); }));
        EXPECT_EQ(again.get_future().get(), c.newer) << c.body;
        checker.Stop();
    }
    // A server that never answers: Stop ends the check and no answer comes.
    TestHttpServer stalled({200, "", true});
    UpdateChecker checker;
    bool answered = false;
    ASSERT_TRUE(checker.Start(stalled.Url("/files/Latest/latest7.txt"), [&](bool) { answered = true; }));
    checker.Stop();
    EXPECT_FALSE(answered);
}

}  // namespace
