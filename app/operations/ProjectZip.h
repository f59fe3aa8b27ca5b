#pragma once
// Encrypted copies of the listed files packed into a zip archive.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

class ProjectZip : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;
    void BuildZip();
};

}  // namespace Tresora::UI
