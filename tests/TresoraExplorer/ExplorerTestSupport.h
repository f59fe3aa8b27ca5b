#pragma once
// Runs the built helper with input, environment changes and captured output.
#include <string>
#include <utility>
#include <vector>

namespace ExplorerTest {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs argv (argv[0] a path) in cwd, with input on standard input; env entries "NAME=value"
// set a variable, "NAME" alone removes it.
Result Run(const std::vector<std::string>& argv, const std::string& input = {},
           const std::vector<std::string>& env = {}, const std::string& cwd = {});

// The helper program of this build.
std::string Helper();

}  // namespace ExplorerTest
