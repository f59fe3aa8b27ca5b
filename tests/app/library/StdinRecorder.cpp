// Stands in for the launcher: records its arguments, its environment and every byte of its
// standard input beside the file it was given (argv[1]), then marks that it is done.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string base = argv[1];
    std::string args;
    for (int i = 0; i < argc; ++i) args.append(argv[i]).push_back('\0');
    std::string env;
    for (char** e = environ; *e; ++e) env.append(*e).push_back('\0');
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::ofstream(base + ".argv", std::ios::binary) << args;
    std::ofstream(base + ".env", std::ios::binary) << env;
    std::ofstream(base + ".stdin", std::ios::binary) << input;
    std::ofstream(base + ".tmp", std::ios::binary) << "done";
    return ::rename((base + ".tmp").c_str(), (base + ".done").c_str()) == 0 ? 0 : 1;
}
