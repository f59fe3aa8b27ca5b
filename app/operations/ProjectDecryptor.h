#pragma once
// Decrypts the listed files in place, or decrypted copies of them into a folder.
#include "app/operations/ProjectProcessor.h"

namespace Tresora::UI {

class ProjectDecryptor : public ProjectProcessor {
public:
    using ProjectProcessor::ProjectProcessor;
    void ShowReport(int& done, int& failed, int& remaining, int warnings) override;
    void ProcessFiles() override;
    void Run() override;
};

}  // namespace Tresora::UI
