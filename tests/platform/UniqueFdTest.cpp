#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/UniqueFd.h"
#include "tests/support/TempDir.h"

using Tresora::Platform::OpenDirOf;
using Tresora::Platform::UniqueDir;
using Tresora::Platform::UniqueFd;

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

// Opens a new file on the number fd, which must be free: what a later open in the program
// could be given. A handle that closed fd a second time would close this one.
UniqueFd Reoccupy(int fd) {
    UniqueFd null(OpenNull());
    if (null.Get() == fd) return null;  // the lowest free number, as a rule
    EXPECT_EQ(::dup3(null.Get(), fd, O_CLOEXEC), fd);
    return UniqueFd(fd);
}

}  // namespace

// Each case does one thing with a handle that holds a new descriptor: the descriptor is closed
// by it, still held, or handed out to a new owner. Once it is closed the number is given to
// another file, which no handle that is left may close.
TEST(UniqueFd, ClosesWhatItHoldsExactlyOnce) {
    enum After { Closed, StillHeld, HandedOut };
    struct Case {
        const char* name;
        std::function<UniqueFd(UniqueFd&)> act;  // returns the new owner, if any
        After after;
    };
    const Case cases[] = {
        {"moved into a handle that goes",
         [](UniqueFd& held) { UniqueFd gone(std::move(held)); return UniqueFd(); }, Closed},
        {"reset", [](UniqueFd& held) { held.Reset(); return UniqueFd(); }, Closed},
        {"reset to another descriptor",
         [](UniqueFd& held) { held.Reset(OpenNull()); return UniqueFd(); }, Closed},
        {"moved over by another handle",
         [](UniqueFd& held) { held = UniqueFd(OpenNull()); return UniqueFd(); }, Closed},
        {"closed", [](UniqueFd& held) { EXPECT_TRUE(held.Close()); return UniqueFd(); }, Closed},
        {"reset to the descriptor it holds",
         [](UniqueFd& held) { held.Reset(held.Get()); return UniqueFd(); }, StillHeld},
        {"moved onto itself",
         [](UniqueFd& held) {
             UniqueFd& same = held;
             held = std::move(same);
             return UniqueFd();
         },
         StillHeld},
        {"moved to a new handle", [](UniqueFd& held) { return UniqueFd(std::move(held)); },
         HandedOut},
        {"released", [](UniqueFd& held) { return UniqueFd(held.Release()); }, HandedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int fd = OpenNull();
        ASSERT_GE(fd, 0);
        UniqueFd another;
        {
            UniqueFd held(fd);
            EXPECT_EQ(held.Get(), fd);
            UniqueFd owner = c.act(held);
            EXPECT_EQ(IsOpen(fd), c.after != Closed);
            if (c.after == HandedOut) {
                EXPECT_EQ(owner.Get(), fd);
                EXPECT_EQ(held.Get(), -1);
                owner.Reset();
                EXPECT_FALSE(IsOpen(fd)) << "the new owner closes it";
            }
            if (c.after != StillHeld) another = Reoccupy(fd);
        }
        if (c.after == StillHeld) {
            EXPECT_FALSE(IsOpen(fd)) << "the handle closes what it still holds when it goes";
            another = Reoccupy(fd);
        }
        EXPECT_TRUE(IsOpen(fd)) << "a handle closed a number it no longer held";
    }
}

TEST(UniqueFd, TakesNothingFromAFailedOpenAndReportsAFailedClose) {
    errno = 0;
    UniqueFd failed(::open("/nonexistent/file", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.Get(), -1);
    EXPECT_EQ(errno, ENOENT) << "the reason for the failed open is still there";
    EXPECT_TRUE(failed.Close()) << "nothing to close";

    UniqueFd held(OpenNull());
    ASSERT_TRUE(held);
    ::close(held.Get());  // closed behind the handle's back: its own close now fails
    EXPECT_FALSE(held.Close());
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(held.Get(), -1) << "nothing is held after a failed close either";

    // A cleanup close keeps errno for the caller that reports the failure before it, even
    // when the close itself fails.
    UniqueFd cleanup(OpenNull());
    ::close(cleanup.Get());
    errno = EACCES;
    cleanup.Reset();
    EXPECT_EQ(errno, EACCES);
}

TEST(UniqueDir, ListsAFolderAndClosesItsDescriptorWithIt) {
    TestSupport::TempDir dir;
    TestSupport::WriteFile(dir / "a", "1");
    TestSupport::WriteFile(dir / "b", "2");
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
        const UniqueDir listing = OpenDirOf(UniqueFd(fd));
        ASSERT_TRUE(listing);
        std::set<std::string> names;
        while (const dirent* e = ::readdir(listing.get())) names.insert(e->d_name);
        EXPECT_EQ(names, (std::set<std::string>{".", "..", "a", "b"}));
        EXPECT_TRUE(IsOpen(fd)) << "the listing reads through the descriptor it took";
    }
    EXPECT_FALSE(IsOpen(fd)) << "closing the listing closes its descriptor";

    const int file = OpenNull();
    ASSERT_GE(file, 0);
    EXPECT_EQ(OpenDirOf(UniqueFd(file)), nullptr) << "a file is not a folder";
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(IsOpen(file)) << "the descriptor of a failed listing is closed";

    EXPECT_EQ(OpenDirOf(UniqueFd(::open((dir / "none").c_str(), O_RDONLY | O_DIRECTORY))), nullptr);
    EXPECT_EQ(errno, ENOENT) << "the reason the folder could not be opened is kept";
}
