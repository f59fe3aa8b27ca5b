#pragma once
// The self-test: encrypts and decrypts copies of the listed files and compares them.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

class ProjectTester : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;

    // One pass over the copy at path with the two name settings.
    void TestFile(size_t index, const CString& path, bool obfuscate, bool hideExtensions);
    void AddFailure(size_t index, const CString& reason);
    [[noreturn]] void FailWithCode(size_t index, CString message, int code);
    static CString GetResultText(int code);

    int tests = 0;
    int failures = 0;
    int completed = 0;
    ReportData testReport;
    // The fixed password of the throw-away copies.
    static constexpr const char* kTestPassword = "zQuill#stoneOverBright7";
};

// The CRC-32 of a file's bytes (as zip and zlib compute it); 0 when it cannot be opened.
uint32_t FileChecksum(const CString& path);

}  // namespace Tresora::UI
