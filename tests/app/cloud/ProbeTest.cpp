// cloud_probe as the benchmark and a user at a shell run it.
#include <gtest/gtest.h>

#include "platform/Process.h"
#include "tests/app/cloud/CloudTestSupport.h"

namespace {

using CloudTest::MakeFolders;
using TestSupport::WriteFile;

// Passes args after the path of the built probe, blocks until it ends and returns the output
// RunProcess collected. *rc is overwritten by each call.
std::string Probe(const std::vector<std::string>& args, int* rc) {
    std::vector<CString> argv{CLOUD_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    CString out;
    *rc = Tresora::Platform::RunProcess(argv, out);
    return out;
}

TEST(CloudProbe, DetectWatchFailureAndBranch) {
    CloudTest::FreshHome home;
    const std::string od = home.home() + "/OneDrive";
    MakeFolders(od);
    // OneDrive alone gets folders in the fresh home, so the other three rows must show "-".
    MakeFolders(home.config() + "/onedrive");
    int rc = -1;
    EXPECT_EQ(Probe({"detect"}, &rc),
              "0\tDropBox\t-\n1\tGoogle Drive\t-\n2\tOneDrive\t" + od + "\n3\tDropBox Business\t-\n");
    EXPECT_EQ(rc, 0);

    // WatchDirectory throws for the absent folder, so the probe exits with 1 before its timed
    // loop.
    Probe({"watch", home.home() + "/missing", "0"}, &rc);
    EXPECT_EQ(rc, 1);

    MakeFolders(od + "/a/b");
    WriteFile(od + "/a/b/f", "f");
    WriteFile(od + "/a/g", "g");
    WriteFile(od + "/h", "h");
    // The two folders are a and a/b; the root itself is not counted.
    EXPECT_EQ(Probe({"branch", od}, &rc), "folders 2 files 3\n");
    EXPECT_EQ(rc, 0);
}

}  // namespace
