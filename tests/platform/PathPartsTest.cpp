/*
 * Checks how a path is split into folder, file name, extension and stem, with one table serving
 * two tests. The first compares the table with the C++ functions, the second compares it with
 * Python's os.path, so a wrong expectation in the table cannot hide a matching mistake in the
 * code. A new row is picked up by both tests, but its path must hold no line break, since the
 * paths travel to Python one per line.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "platform/PathParts.h"
#include "platform/Process.h"
#include "tests/support/TempDir.h"

using namespace Tresora::Platform;

namespace {

struct PathCase {
    const char* path;
    const char* folder;
    const char* fileName;
    const char* extension;
    const char* stem;
};

// The answers the whole suite relies on; the oracle test below checks them against Python.
const PathCase kCases[] = {
    {"file.txt", ".", "file.txt", ".txt", "file"},  // a bare name lies in the current folder
    {"", ".", "", "", ""},
    {"/", "/", "", "", ""},
    {"/x", "/", "x", "", "x"},
    {"//x", "//", "x", "", "x"},
    {"a/b", "a", "b", "", "b"},
    {"a/b/", "a/b", "", "", ""},  // a closing '/' names the folder, not a file in it
    {"a//b", "a", "b", "", "b"},
    {"/home/u/Doc.t2p", "/home/u", "Doc.t2p", ".t2p", "Doc"},
    {"a/.x", "a", ".x", "", ".x"},  // hidden files have no extension
    {"..x", ".", "..x", "", "..x"},
    {"a/.x.txt", "a", ".x.txt", ".txt", ".x"},
    {"x.", ".", "x.", ".", "x"},
    {"a/x.tar.gz", "a", "x.tar.gz", ".gz", "x.tar"},
    {"a.d/b", "a.d", "b", "", "b"},  // a dot in a folder is no extension
    {"a/..", "a", "..", "", ".."},
};

// The raw string leaves \n and \t as written, so Python interprets these escapes, not C++.
constexpr const char* kPythonOracle = R"PY(
import os.path, sys
with open(sys.argv[1], encoding="utf-8") as f, open(sys.argv[2], "w", encoding="utf-8") as o:
    for line in f:
        p = line.rstrip("\n")
        name = os.path.basename(p)
        stem, ext = os.path.splitext(name)
        # os.path leaves the folder of a bare name empty; the suite reads it as the current one.
        o.write("\t".join([os.path.dirname(p) or ".", name, ext, stem]) + "\n")
)PY";

}  // namespace

TEST(PathParts, TableOfAnswers) {
    for (const PathCase& c : kCases) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\"");
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FileNameOf(c.path), c.fileName);
        EXPECT_EQ(ExtensionOf(c.path), c.extension);
        EXPECT_EQ(StemOf(c.path), c.stem);
    }
}

TEST(PathParts, TableAgreesWithPythonOsPath) {
    TestSupport::TempDir dir;
    std::string input;
    // The empty path becomes an empty line, which the script still answers, so answers and table
    // rows stay in step.
    for (const PathCase& c : kCases) input += std::string(c.path) + "\n";
    TestSupport::WriteFile(dir / "in.txt", input);
    TestSupport::WriteFile(dir / "oracle.py", kPythonOracle);
    ASSERT_EQ(RunProcess({"python3", dir / "oracle.py", dir / "in.txt", dir / "out.txt"}), 0);
    std::istringstream answers(TestSupport::ReadFile(dir / "out.txt"));
    for (const PathCase& c : kCases) {
        std::string line;
        // Stops at the first missing answer instead of comparing the remaining rows with nothing.
        ASSERT_TRUE(std::getline(answers, line));
        // Same order as the script writes: for "file.txt" both sides read ".", "file.txt", ".txt",
        // "file", joined by tabs.
        const std::string ours = std::string(c.folder) + "\t" + c.fileName + "\t" + c.extension +
                                 "\t" + c.stem;
        EXPECT_EQ(line, ours) << "path \"" << c.path << "\"";
    }
}
