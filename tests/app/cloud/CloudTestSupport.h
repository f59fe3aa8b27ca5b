#pragma once
// Helpers of the cloud tests: a fresh home for each test and running tools with input.
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace CloudTest {

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at fresh folders for the object's life.
class FreshHome {
public:
    FreshHome();
    ~FreshHome();
    std::string home() const { return dir.path() + "/home"; }
    std::string config() const { return dir.path() + "/config"; }
    std::string data() const { return dir.path() + "/data"; }

private:
    TestSupport::TempDir dir;
    std::string saved[3];
};

// Runs argv with input on its standard input; its standard output.
std::string RunWithInput(const std::vector<std::string>& argv, const std::string& input,
                         int* exitCode = nullptr);

// Makes the folder and its parents.
void MakeFolders(const std::string& path);

}  // namespace CloudTest
