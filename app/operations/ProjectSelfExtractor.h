#pragma once
// Encrypted copies of the listed files packed into a self-extracting file, or sent as an
// e-mail attachment.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

class ProjectSelfExtractor : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;
    void BuildArchive();

    CString outputPath;
    bool attachment = false;
};

// The name of a file inside a self-extracting archive: its library name with '\' between the
// folders; a '\' inside one name becomes '_'.
CString SfxEntryName(const CString& libraryName);

}  // namespace Tresora::UI
