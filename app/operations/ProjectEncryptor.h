#pragma once
// Encrypts the listed files in place, or encrypted copies of them into a folder.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

class ProjectEncryptor : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;
};

}  // namespace Tresora::UI
