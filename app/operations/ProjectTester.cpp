/*
 * Runs a round trip of encryption and decryption over copies of the listed files and reports what
 * did not come back the same. ProcessFiles makes a fresh copy for each of four combinations of the
 * name settings and hands it to TestFile, which checks the hint, checksum and length. Failures
 * come in two kinds: AddFailure records one and lets the run go on, while FailWithCode also throws
 * TestFailed, which ends the run for the remaining files. Either way the copies are passed to the
 * shredder and one summary is shown.
 */
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

#include "app/operations/ProjectTester.h"
#include "app/operations/TempCopyFolder.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/engine/FileDecryptor.h"
#include "core/engine/FileEncryptor.h"
#include "core/shred/ShredUtils.h"
#include "platform/File.h"
#include "platform/RuntimeFolder.h"

namespace Tresora::UI {

namespace {

// Ends the run at an engine failure.
class TestFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int64_t FileLength(const CString& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

// The sum is carried from one 4096-byte block to the next, so the block size does not affect it:
// the nine characters 123456789 give CBF43926 in hexadecimal. An empty file gives 0 as well, like
// one that cannot be opened.
uint32_t FileChecksum(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    uLong crc = crc32(0, nullptr, 0);
    std::vector<unsigned char> buf(4096);
    try {
        for (size_t got; (got = file.Read(buf.data(), buf.size())) > 0;)
            crc = crc32(crc, buf.data(), static_cast<uInt>(got));
    } catch (const CFileException&) {
        // A read error ends the sum where it stands.
    }
    return static_cast<uint32_t>(crc);
}

CString ProjectTester::GetResultText(int code) {
    switch (code) {
        case 0: return "OK";
        case 1: return "Empty Input";
        case 8: return "File read only";
        case -1: return "File read error";
        case -3: return "File already encrypted";
        case -4: return "File not encrypted";
        case -5: return "Password incorrect";
        case -6: return "File empty";
        case -7: return "System file";
        case -8: return "File already exists";
        case -10: return "File does not exists";
        case -12: return "Destination device is read only";
        case -14: return "File already exists and has been renamed to <filename>_Unique";
        case -15: return "Failed to encrypt file.";
        case -16: return "Failed to decrypt file.";
        case -17: return "Access Denied. You do not have write access for this directory ";
        case -21:
            return "File was encrypted with a newer version of Tresora 2 Professional. Please use the latest "
                   "version of Tresora 2 Professional";
        case -28:
            return "Failed to decrypt file. Filepath too long, try renaming or moving the file then try again. ";
        // A code not listed gives an empty text, so the message built by FailWithCode then has
        // nothing after "Error: ".
        default: return "";
    }
}

void ProjectTester::AddFailure(size_t index, const CString& reason) {
    testReport.AddRow(Snapshot()[index].fileName, reason, "Error", true);
    ++failures;
}

// Counts and reports the failure before throwing, so a handler that catches TestFailed must not
// count it again.
void ProjectTester::FailWithCode(size_t index, CString message, int code) {
    message += "Error: " + GetResultText(code);
    ++failures;
    testReport.AddRow(Snapshot()[index].fileName, message, "Error", true);
    throw TestFailed(message);
}

void ProjectTester::Run() { host.RunWork([this] { ProcessFiles(); }); }

void ProjectTester::ShowReport(int&, int&, int&, int) {}

void ProjectTester::TestFile(size_t index, const CString& path, bool obfuscate, bool hideExtensions) {
    const CString testHint = "Password Hint";
    Tresora::Security::CipherSettings settings;
    settings.LoadDefaults();
    // Both engines are given the address of this one file object, so it is declared before them
    // and outlives them.
    CFile source;
    Tresora::Security::FileEncryptor encryptor(&source, obfuscate, kTestPassword, settings);
    encryptor.SetHideExtensions(hideExtensions);
    encryptor.progress = host.FileProgress();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) AddFailure(index, "File does not exist");
    // Length and checksum are taken now because the plain copy is shredded before decryption.
    const int64_t length = FileLength(path);
    const uint32_t checksum = FileChecksum(path);
    // The engine works on a separate path variable, which names the encrypted file afterwards;
    // path still names the plain copy for the shredding below.
    CString encrypted = path, hintText = testHint;
    int code = encryptor.ProcessFile(encrypted, hintText, false, CString());
    if (code != 0) FailWithCode(index, "File encryption failed", code);
    if (Tresora::Security::ReadPasswordHint(encrypted) != testHint) AddFailure(index, "Hint failed");
    // With the plain copy gone, the file compared below is the decryptor's output and not the copy
    // that was there before.
    Tresora::ShredUtils::ShredFile(shredder.get(), path);
    Tresora::Security::FileDecryptor decryptor(&source, 0, kTestPassword);
    decryptor.progress = host.FileProgress();
    CString decrypted = encrypted, readHint;
    code = decryptor.ProcessFile(decrypted, readHint, false, CString());
    if (code != 0) FailWithCode(index, "File Decyption failed", code);
    if (FileChecksum(decrypted) != checksum) AddFailure(index, "File checksum is incorrect");
    if (Tresora::Security::HasTrailerTag(decrypted)) AddFailure(index, "File should not be encrypted!");
    if (FileLength(decrypted) != length) AddFailure(index, "Destination size is wrong!");
}

void ProjectTester::ProcessFiles() {
    start = ElapsedClock::now();
    testReport.Reset();
    const std::vector<size_t> order = CollectItems();
    host.SetOverall(0, static_cast<int>(order.size()));
    host.ShowProgress(true, false);
    shredder->progress = host.FileProgress();
    tests = failures = completed = 0;
    int level = 0;
    try {
        TempCopyFolder copies(Tresora::Platform::PrivateRuntimeFolder());
        if (!copies.Valid()) throw TestFailed("no folder for the copies");
        for (size_t k = 0; k < order.size(); ++k) {
            const size_t i = order[k];
            const OperationItem& item = Snapshot()[i];
            ++tests;
            const int failuresBefore = failures;
            for (auto [obfuscate, hide] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
                // The continue leaves only this pass, so a file that is already encrypted adds
                // four failures but one test.
                if (Tresora::Security::HasTrailerTag(item.path)) {
                    AddFailure(i, GetResultText(-3));
                    continue;
                }
                // Each pass works on a fresh copy; the user's file is only read.
                CString folder = copies.ItemFolder(k * 4 + (obfuscate ? 1 : 0) + (hide ? 2 : 0));
                CString copy = folder + "/" + item.fileName;
                std::error_code ec;
                if (folder.empty() || !std::filesystem::copy_file(item.path, copy, ec)) {
                    AddFailure(i, "File does not exist");
                    continue;
                }
                auto shredCopies = [&] {
                    // Goes through the whole folder because a pass can leave files under names
                    // other than that of the copy.
                    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
                        Tresora::ShredUtils::ShredFile(shredder.get(), e.path().string());
                };
                try {
                    TestFile(i, copy, obfuscate, hide);
                } catch (const TestFailed&) {
                    // FailWithCode has already recorded this one; TestFailed is caught ahead of
                    // std::exception, its base, so that it is not recorded twice.
                    shredCopies();
                    throw;
                } catch (const std::exception& e) {
                    // An engine that throws has failed like one that returns a code.
                    shredCopies();
                    AddFailure(i, CString("Error: ") + e.what());
                    throw TestFailed(e.what());
                }
                shredCopies();
            }
            host.SetOverall(static_cast<int>(k + 1), static_cast<int>(order.size()));
            // Counts files, not passes: a file succeeds when none of its four passes added a
            // failure. Two files, one of them with three failures, give 2 tests, 3 failures and 1
            // succeeded.
            if (failures == failuresBefore) ++completed;
        }
    } catch (const TestFailed&) {
        testReport.AddRow("Test Failed!", "-", "Information", false);
        level = 3;
    }
    host.ShowProgress(false, false);
    CString message = FormatText("Test Results: Number of tests (%d) : Failures (%d) : Succeeded (%d)", tests,
                                 failures, completed);
    testReport.extraText = ElapsedText();
    host.ShowSummary(ReportSummary(testReport.BuildHtml(3), level, message, testReport.extraText, 3), CString());
}

}  // namespace Tresora::UI
