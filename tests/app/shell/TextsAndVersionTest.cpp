// The version information and the constants.
#include <gtest/gtest.h>

#include "app/shell/ShellConstants.h"
#include "app/shell/VersionInfo.h"

using namespace Tresora::Shell;

namespace {

// Both numbers are written as four lower-case hex digits with leading zeros: 0x0409 and 0x04E4
// give "040904e4".
TEST(VersionInfo, TheProgramsTableAndItsPaths) {
    EXPECT_EQ(VersionInfo::ValuePath(0x0409, 0x04E4, "ProductVersion"),
              "\\StringFileInfo\\040904e4\\ProductVersion");
    VersionInfo v;
    EXPECT_EQ(v.GetProductVersion(), TRESORA_FILE_VERSION);
    EXPECT_EQ(v.GetFileVersion(), TRESORA_FILE_VERSION);
    EXPECT_EQ(v.GetValue("NoSuchValue"), "");

    // A first translation without a string table gives empty values.
    VersionResource other = VersionInfo::ProgramResource();
    // Only the first translation is used. The program's own one is still second in the list, but
    // its values are not taken as a fallback.
    other.translations.insert(other.translations.begin(), {0x0407, 0x04E4});
    EXPECT_EQ(VersionInfo(other).GetProductVersion(), "");
    VersionResource none;
    // Caught by hand because the text of the exception is checked as well. FAIL reports the case
    // where the constructor returns normally.
    try {
        VersionInfo broken(none);
        FAIL() << "no translation must throw";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Requested localized version information not available");
    }
}

TEST(Constants, NamesAreFormedByAppending) {
    EXPECT_EQ(EncryptedAccountFileName, "T2PID0x1001.dat.t2p");
    EXPECT_EQ(EncryptedNotesFileName, "T2_SecureNotes.t2n.t2p");
    EXPECT_EQ(NotesTempFileName, "T2_SecureNotes.t2nt.t2p");
    EXPECT_EQ(ProductTitle, "Tresora 2 Professional");
    // JoinPath puts the single slash between folder and name; the folder is given without one at
    // its end.
    EXPECT_EQ(JoinPath("/home/u/Documents/Tresora2Professional", LibraryFileName),
              "/home/u/Documents/Tresora2Professional/Tresora2Professional.t2L");
    EXPECT_EQ(UpdateCheckUrl(), "");  // nothing is asked until the address is set
}

}  // namespace
