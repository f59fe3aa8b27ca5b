// CSecureDelete: the stand-in name before the first overwrite, the order of the overwrites,
// what is on disk before the deletion, refusals of anything that is not a regular file, read-only and locked files, progress.
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>

#include "core/settings/CRegValueBase.h"
#include "platform/File.h"
#include "core/progress/PumpWaitingMessages.h"
#include "tests/core/shred/ShredTestSupport.h"
#include "core/shred/ShredUtils.h"

using namespace ShredTest;
using TestSupport::ReadFile;
using TestSupport::TempDir;

namespace {

class SecureDeleteWithIo : public WatchedShredder {};

constexpr size_t kPiece = CSecureDelete::kPieceSize;
constexpr size_t kMiB = 1048576;

// The calls a shred of a file of size bytes named "plain.txt" must make: the stand-in name,
// on the disk before any zero; every pass writes the last byte, then the rest front to back in
// pieces, and reaches the disk before the next pass starts; then the deletion and one sync of
// the folder.
std::vector<std::string> ExpectedEvents(size_t size, unsigned passes) {
    std::vector<std::string> e;
    e.push_back("rename plain.txt <stand-in>");
    e.push_back("sync folder");
    auto write = [&](size_t offset, size_t n) {
        e.push_back("write " + std::to_string(offset) + " " + std::to_string(n));
    };
    for (unsigned p = 0; size > 0 && p < passes; ++p) {
        write(size - 1, 1);
        for (size_t off = 0; off < size - 1; off += kPiece) write(off, std::min(kPiece, size - 1 - off));
        e.push_back("sync");
    }
    e.push_back("unlink <stand-in>");
    e.push_back("sync folder");
    return e;
}

}  // namespace

TEST(SecureDelete, PassesComeFromTheSettingAndZeroIsStoredAsOne) {
    CRegDWORD setting("Software\\Tresora2Pro\\ShredPasses", 0, 1);
    {
        CSecureDelete missing;
        EXPECT_EQ(missing.passes, 1u);
        EXPECT_EQ(setting.read(), 1u) << "a missing value is written back as 1";
    }
    setting = 0;
    EXPECT_EQ(CSecureDelete().passes, 1u);
    EXPECT_EQ(setting.read(), 1u);
    setting = 3;
    CSecureDelete three;
    EXPECT_EQ(three.passes, 3u);
    setting = 7;
    EXPECT_EQ(three.passes, 3u) << "read once, at construction";
    // A hand-edited value above what the options offer is taken as their highest, and kept.
    for (unsigned long stored : {16ul, 17ul, 4000000000ul}) {
        setting = stored;
        EXPECT_EQ(CSecureDelete().passes, 16u) << stored;
        EXPECT_EQ(setting.read(), stored);
    }
    setting = 1;
}

TEST(SecureDelete, OverwritesPassByPassWithEveryPassReachingTheDisk) {
    struct Case { size_t size; unsigned passes; };
    const Case cases[] = {
        {1, 1}, {1, 3}, {2, 2}, {kPiece, 1}, {kPiece + 1, 3}, {kPiece + 2, 3},
        {2 * kPiece + 10, 3}, {3 * kPiece + 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", passes " << c.passes);
        TempDir dir;
        std::string path = dir / "plain.txt";
        MakeFile(path, c.size);
        RecordingIo io;
        std::string onDiskAtDeletion;
        bool nameFreeAtFirstWrite = false;
        io.onUnlink = [&](const char* name) {
            onDiskAtDeletion = ReadFile(dir / name);
            return 0;
        };
        io.onWrite = [&](int, const void*, size_t, int64_t) -> ssize_t {
            if (io.writes.size() == 1) nameFreeAtFirstWrite = !Exists(path);
            return RecordingIo::kPassOn;
        };
        CSecureDelete shredder;
        shredder.passes = c.passes;
        shredder.SetIo(&io);

        EXPECT_TRUE(shredder.DeleteFileSecurely(path));
        EXPECT_EQ(io.events, ExpectedEvents(c.size, c.passes));
        EXPECT_TRUE(nameFreeAtFirstWrite) << "no zero is ever written under the file's own name";
        EXPECT_EQ(onDiskAtDeletion.size(), c.size) << "the length never changes";
        EXPECT_TRUE(AllZero(onDiskAtDeletion)) << "zeros on disk before the deletion";
        ASSERT_EQ(io.renames.size(), 1u);
        EXPECT_TRUE(CSecureDelete::IsStandInName(io.renames[0].second)) << io.renames[0].second;
        EXPECT_EQ(io.unlinks, std::vector<std::string>{io.renames[0].second});
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is left in the folder";
    }
}

TEST_F(SecureDeleteWithIo, ShortWritesAreContinued) {
    std::string path = dir / "f";
    MakeFile(path, kPiece + 100);
    std::string atDeletion;
    io.onWrite = [](int fd, const void* data, size_t size, int64_t offset) -> ssize_t {
        // Never more than 1000 bytes at once.
        return pwrite(fd, data, std::min<size_t>(size, 1000), offset);
    };
    io.onUnlink = [&](const char* name) {
        atDeletion = ReadFile(dir / name);
        return 0;
    };
    shredder.passes = 2;
    EXPECT_TRUE(shredder.DeleteFileSecurely(path));
    EXPECT_EQ(atDeletion.size(), kPiece + 100);
    EXPECT_TRUE(AllZero(atDeletion));
}

TEST_F(SecureDeleteWithIo, FailedWriteLeavesTheFileUnderItsStandInAndReportsTheError) {
    std::string path = dir / "f";
    MakeFile(path, 3 * kPiece);
    chmod(path.c_str(), 0640);
    io.FailWritesAfter(3, EIO);
    CapturedErrors errors;
    EXPECT_FALSE(shredder.DeleteFileSecurely(path));
    // Half overwritten, it never goes back under a name the user knows; the next run that
    // meets the stand-in shreds it.
    EXPECT_FALSE(Exists(path));
    ASSERT_EQ(io.renames.size(), 1u);
    const std::string standIn = dir / io.renames[0].second;
    std::string left = ReadFile(standIn);
    ASSERT_EQ(left.size(), 3 * kPiece) << "the file keeps its length";
    EXPECT_TRUE(AllZero(left.substr(0, 2 * kPiece))) << "what was overwritten stays overwritten";
    EXPECT_EQ(left[2 * kPiece], 'x');
    EXPECT_EQ(ModeOf(standIn), 0640u);
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_EQ(errors.Messages()[0].rfind("An error occured while processing file: " + path + "\n", 0), 0u);
    EXPECT_TRUE(errors.AnyMentions(strerror(EIO)));
}

TEST_F(SecureDeleteWithIo, AFileThatHasTheStandInsNameSurvives) {
    std::string path = dir / "a.b";
    MakeFile(path, 5000);
    std::string taken;
    io.beforeRename = [&](const char*, const char* to) {
        if (!taken.empty()) return;
        taken = to;
        TestSupport::WriteFile(dir / to, "someone else's file");
    };
    EXPECT_TRUE(shredder.DeleteFileSecurely(path));
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(ReadFile(dir / taken), "someone else's file");
}

TEST_F(SecureDeleteWithIo, AnotherFileUnderTheStandInsNameGoesBackUnderTheUsersName) {
    // The file examined loses its last name around the rename, and what the stand-in's name
    // holds afterwards is another file: a save (new file, renamed over the name) that landed
    // just before the rename, or a file put under the stand-in's name right after it. Either
    // is kept whole under the name the user knows, never left under a stand-in's name, which
    // the next run in the folder would shred.
    for (bool saveBefore : {true, false}) {
        SCOPED_TRACE(saveBefore ? "saved over just before the rename" : "stand-in taken right after it");
        const std::string path = dir / "a.b";
        MakeFile(path, 5000);
        bool done = false;
        io.beforeRename = nullptr;
        io.afterRename = nullptr;
        io.unlinks.clear();
        if (saveBefore) io.beforeRename = [&](const char*, const char*) {
            if (done) return;
            done = true;
            TestSupport::WriteFile(dir / "a.b.saving", "saved");
            rename((dir / "a.b.saving").c_str(), path.c_str());
        };
        else io.afterRename = [&](const char*, const char* to) {
            if (done) return;
            done = true;
            unlink((dir / to).c_str());
            TestSupport::WriteFile(dir / to, "saved");
        };
        CapturedErrors errors;
        EXPECT_FALSE(shredder.DeleteFileSecurely(path));
        EXPECT_EQ(ReadFile(path), "saved");
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_FALSE(CSecureDelete::IsStandInName(entry.path().filename().string())) << "no stand-in left";
        EXPECT_TRUE(io.unlinks.empty());
        EXPECT_TRUE(errors.AnyMentions("replaced while it was being shredded"));
        unlink(path.c_str());
    }
}

TEST_F(SecureDeleteWithIo, ANameTakenDuringTheShredKeepsTheFileThatTookIt) {
    // Another file takes the name while the shred runs: between the shredder's look and its
    // rename (the rename moves the newcomer, which goes back, and the file is left alone), or
    // once the file is under its stand-in (a save while it is overwritten: the shred goes on
    // and the save stays).
    for (bool duringRename : {true, false}) {
        SCOPED_TRACE(duringRename ? "during the rename" : "during the overwrite");
        std::string path = dir / "a.b";
        MakeFile(path, 5000);
        const std::string original = ReadFile(path);
        auto takeName = [&] {
            if (duringRename) rename(path.c_str(), (dir / "moved away").c_str());
            TestSupport::WriteFile(path, "newcomer");
        };
        io.renames.clear();
        io.beforeRename = nullptr;
        io.onWrite = nullptr;
        bool taken = false;
        if (duringRename) io.beforeRename = [&](const char*, const char*) {
            if (!taken) takeName();
            taken = true;
        };
        else io.onWrite = [&](int, const void*, size_t, int64_t offset) -> ssize_t {
            if (offset == 0 && !taken) {
                takeName();
                taken = true;
            }
            return RecordingIo::kPassOn;
        };
        CapturedErrors errors;
        EXPECT_EQ(shredder.DeleteFileSecurely(path), !duringRename);
        EXPECT_EQ(ReadFile(path), "newcomer");
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_FALSE(CSecureDelete::IsStandInName(entry.path().filename().string())) << "no stand-in left";
        if (duringRename) {
            EXPECT_TRUE(errors.AnyMentions("replaced while it was being shredded"));
            EXPECT_EQ(ReadFile(dir / "moved away"), original) << "nothing was overwritten";
        } else {
            EXPECT_EQ(errors.Count(), 0u);
        }
        unlink((dir / "moved away").c_str());
        unlink(path.c_str());
    }
}

TEST(SecureDelete, AFileChangedSinceItWasReadIsNotShredded) {
    // Appended to, saved over by a new file, or touched: not the file that was read.
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
    } changes[] = {
        {"appended", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
        {"saved over", [](const std::string& p) {
             TestSupport::WriteFile(p + ".new", std::string(1000, 'n'));
             rename((p + ".new").c_str(), p.c_str());
         }},
        {"rewritten in place", [](const std::string& p) {
             struct timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
             utimensat(AT_FDCWD, p.c_str(), later, 0);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string path = dir / "plain.txt";
        MakeFile(path, 1000);
        struct stat read;
        ASSERT_EQ(stat(path.c_str(), &read), 0);
        const auto expected = CSecureDelete::Expected::Of(read);
        c.change(path);
        const std::string now = ReadFile(path);
        CapturedErrors errors;
        CSecureDelete shredder;
        EXPECT_FALSE(shredder.DeleteFileSecurely(path, expected));
        EXPECT_FALSE(Tresora::ShredUtils::ShredFile(&shredder, path, &expected));
        EXPECT_EQ(ReadFile(path), now);
        EXPECT_TRUE(errors.AnyMentions(CSecureDelete::kChangedText));
    }
    // Unchanged, it goes.
    TempDir dir;
    for (size_t size : {size_t(0), size_t(1000)}) {
        std::string path = dir / ("same" + std::to_string(size));
        MakeFile(path, size);
        struct stat read;
        ASSERT_EQ(stat(path.c_str(), &read), 0);
        const auto expected = CSecureDelete::Expected::Of(read);
        CSecureDelete shredder;
        EXPECT_TRUE(Tresora::ShredUtils::ShredFile(&shredder, path, &expected)) << size;
        EXPECT_FALSE(Exists(path));
    }
}

TEST_F(SecureDeleteWithIo, FailedDeletionLeavesTheStandInNotTheName) {
    std::string path = dir / "keep.me";
    MakeFile(path, 100);
    io.onUnlink = [](const char*) {
        errno = EBUSY;
        return -1;
    };
    CapturedErrors errors;
    EXPECT_FALSE(shredder.DeleteFileSecurely(path));
    EXPECT_FALSE(Exists(path)) << "zeros never under the user's name";
    ASSERT_EQ(io.renames.size(), 1u);
    std::string left = ReadFile(dir / io.renames[0].second);
    EXPECT_EQ(left.size(), 100u);
    EXPECT_TRUE(AllZero(left));
    EXPECT_EQ(errors.Count(), 1u);
}

TEST_F(SecureDeleteWithIo, EmptyFileIsRenamedAndDeletedWithoutWrites) {
    std::string path = dir / "empty.txt";
    MakeFile(path, 0);
    EXPECT_TRUE(shredder.DeleteFileSecurely(path));
    EXPECT_TRUE(io.writes.empty());
    EXPECT_EQ(io.renames.size(), 1u);
    EXPECT_FALSE(Exists(path));
}

// Everything that is not a regular file is refused, by every entry point, and left as it was;
// a link's target is never touched.
class NotRegularFile : public testing::Test {
protected:
    void SetUp() override {
        MakeFile(dir / "target", 4096, 't');
        std::filesystem::create_symlink(dir / "target", dir / "link");
        std::filesystem::create_symlink(dir / "nowhere", dir / "dangling");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        std::filesystem::create_directory(dir / "folder");
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string sock = dir / "sock";
        if (sock.size() < sizeof addr.sun_path) {
            strcpy(addr.sun_path, sock.c_str());
            if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) names.push_back("sock");
        }
        close(s);
        // A device node needs root; CI has it.
        if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) names.push_back("null");
    }

    void ExpectAllUntouched() {
        EXPECT_EQ(ReadFile(dir / "target"), std::string(4096, 't'));
        for (const std::string& n : names) EXPECT_TRUE(Exists(dir / n)) << n;
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link"));
        EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo"));
        EXPECT_TRUE(std::filesystem::is_directory(dir / "folder"));
        EXPECT_FALSE(Exists(dir / "AAAA")) << "nothing was renamed";
    }

    TempDir dir;
    std::vector<std::string> names{"link", "dangling", "fifo", "folder"};
};

TEST_F(NotRegularFile, DeleteFileSecurelyRefuses) {
    CapturedErrors errors;
    RecordingIo io;
    CSecureDelete shredder;
    shredder.SetIo(&io);
    for (const std::string& n : names) EXPECT_FALSE(shredder.DeleteFileSecurely(dir / n)) << n;
    EXPECT_TRUE(io.writes.empty());
    EXPECT_TRUE(io.unlinks.empty());
    EXPECT_EQ(errors.Count(), names.size());
    ExpectAllUntouched();
}

TEST_F(NotRegularFile, ShredFileAndShredFilesRefuse) {
    CapturedErrors errors;
    CSecureDelete shredder;
    for (const std::string& n : names) {
        EXPECT_FALSE(Tresora::ShredUtils::ShredFile(&shredder, dir / n)) << n;
        EXPECT_FALSE(Tresora::ShredUtils::ShredFiles({dir / n})) << n;
    }
    ExpectAllUntouched();
}

// A file with a second name (a hard link, perhaps in a backup outside the tree) shares its
// contents with it: overwriting would destroy the other name's contents as well.
TEST(SecureDelete, FileWithAnotherNameIsLeftWhole) {
    TempDir dir;
    TempDir outside;
    MakeFile(outside / "original", 5000, 'o');
    chmod((outside / "original").c_str(), 0444);
    ASSERT_EQ(link((outside / "original").c_str(), (dir / "second name").c_str()), 0);
    CapturedErrors errors;
    RecordingIo io;
    CSecureDelete shredder;
    shredder.SetIo(&io);
    EXPECT_FALSE(shredder.DeleteFileSecurely(dir / "second name"));
    EXPECT_FALSE(Tresora::ShredUtils::ShredFile(&shredder, dir / "second name"));
    EXPECT_FALSE(Tresora::ShredUtils::ShredFiles({dir / "second name"}));
    EXPECT_TRUE(io.writes.empty());
    EXPECT_TRUE(ReadFile(outside / "original") == std::string(5000, 'o')) << "other name intact";
    EXPECT_EQ(ModeOf(outside / "original"), 0444u);
    EXPECT_TRUE(Exists(dir / "second name"));
    EXPECT_EQ(errors.Count(), 3u);

    // Once it is the only name, the file is shredded.
    ASSERT_EQ(unlink((outside / "original").c_str()), 0);
    EXPECT_TRUE(shredder.DeleteFileSecurely(dir / "second name"));
    EXPECT_FALSE(Exists(dir / "second name"));
}

TEST(SecureDelete, ReadOnlyFileIsShreddedByItsOwner) {
    UnprivilegedDir dir;
    std::string path = dir / "readonly.txt";
    struct Arg { std::string path; } arg{path};
    int rc = TestSupport::RunAsUnprivileged(
        [](void* p) -> int {
            const std::string& path = static_cast<Arg*>(p)->path;
            MakeFile(path, 70000);
            if (chmod(path.c_str(), 0444) != 0) return 10;
            CSecureDelete shredder;
            if (!shredder.DeleteFileSecurely(path)) return 11;
            return Exists(path) ? 12 : 0;
        },
        &arg);
    EXPECT_EQ(rc, 0);
}

TEST(SecureDelete, LockedFileIsLeftAsItWasWithItsMode) {
    UnprivilegedDir dir;
    struct Arg { std::string path; } arg{dir / "locked.txt"};
    int rc = TestSupport::RunAsUnprivileged(
        [](void* p) -> int {
            const std::string& path = static_cast<Arg*>(p)->path;
            MakeFile(path, 5000);
            chmod(path.c_str(), 0444);
            // Another program of the suite reads it and denies writing meanwhile.
            CFile reader(path, CFile::modeRead | CFile::shareDenyWrite);
            CapturedErrors errors;
            CSecureDelete shredder;
            if (shredder.DeleteFileSecurely(path)) return 10;
            if (ReadFile(path) != std::string(5000, 'x')) return 11;
            if (ModeOf(path) != 0444) return 12;
            return errors.Count() == 1 ? 0 : 13;
        },
        &arg);
    EXPECT_EQ(rc, 0);
}

TEST(SecureDelete, ProgressItemIsSetUpOnlyForLargeFilesAndEndsAtItsEnd) {
    struct Case {
        size_t size;
        std::vector<std::string> calls;
    };
    std::vector<std::string> large = {"SetPos 0", "SetLabelText Shredding...", "SetRange 0 5",
                                      "SetStep 1", "Show 1"};
    for (int i = 0; i < 5; ++i) large.push_back("StepIt");
    large.push_back("SetPos 5");
    large.push_back("Show 0");
    const Case cases[] = {
        {1, {}},
        {2 * kMiB, {}},
        {5 * kMiB + 1, {}},  // exactly 5 MiB after the last byte: no bar
        {5 * kMiB + 2, large},
    };
    int pumps = 0;
    auto previous = Tresora::SetMessagePump([&] { ++pumps; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        std::string path = dir / "f";
        MakeFile(path, c.size);
        RecordingProgress item;
        CSecureDelete shredder;
        shredder.progress = &item;
        pumps = 0;
        EXPECT_TRUE(shredder.DeleteFileSecurely(path));
        EXPECT_EQ(item.calls, c.calls);
        EXPECT_EQ(pumps, c.calls.empty() ? 0 : 5);
    }
    Tresora::SetMessagePump(previous);
}

TEST_F(SecureDeleteWithIo, ProgressItemIsHiddenWhenAWriteFails) {
    std::string path = dir / "f";
    MakeFile(path, 6 * kMiB);
    // The bar is up after the last byte and the first MiB.
    io.FailWritesAfter(2 * kMiB / kPiece + 1, ENOSPC);
    RecordingProgress item;
    CapturedErrors errors;
    shredder.progress = &item;
    EXPECT_FALSE(shredder.DeleteFileSecurely(path));
    ASSERT_FALSE(item.calls.empty());
    EXPECT_EQ(item.calls.back(), "Show 0");
}

TEST(PumpWaitingMessages, DoesNothingUntilAProgramInstallsItsPump) {
    EXPECT_EQ(Tresora::PumpWaitingMessages(), 0);
    int calls = 0;
    auto before = Tresora::SetMessagePump([&] { ++calls; });
    EXPECT_FALSE(before);
    EXPECT_EQ(Tresora::PumpWaitingMessages(), 0);
    EXPECT_EQ(calls, 1);
    auto mine = Tresora::SetMessagePump(nullptr);
    EXPECT_TRUE(mine);
    Tresora::PumpWaitingMessages();
    EXPECT_EQ(calls, 1);
}
