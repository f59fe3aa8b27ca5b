// Runs one batch operation from the command line through the scripted host, for tests and by
// hand:
//   T2OpsDriver KIND [--dest D] [--out F] [--hint H] [--cancel-after K] [--answer yes|no]... FILE...
// KIND: encrypt, decrypt, encrypt-to, decrypt-to, zip, sfx, email, test, change. The password
// comes on standard input, one line; change reads the old password, then the new one (--hint
// gives the new hint). Library names are the paths relative to the working folder.
// Prints the questions asked, the summary, the folder shown and every item's final path.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/operations/ProjectChangePassword.h"
#include "app/operations/ProjectDecryptor.h"
#include "app/operations/ProjectEncryptor.h"
#include "app/operations/ProjectSelfExtractor.h"
#include "app/operations/ProjectTester.h"
#include "app/operations/ProjectZip.h"
#include "app/operations/ScriptedOperationHost.h"
#include "extractor/ExtractorStub.h"

using namespace Tresora::UI;

namespace {

int Usage() {
    std::cerr << "usage: T2OpsDriver encrypt|decrypt|encrypt-to|decrypt-to|zip|sfx|email|test|change "
                 "[--dest D] [--out F] [--hint H] [--cancel-after K] [--answer yes|no]... FILE...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string kind = argv[1];
    ScriptedOperationHost host;
    std::string dest, out;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error("missing value for " + a);
            return argv[++i];
        };
        try {
            if (a == "--dest") dest = value();
            else if (a == "--out") out = value();
            else if (a == "--hint") host.dialogAnswer.hint = value();
            else if (a == "--cancel-after") host.cancelAfter = std::stoi(value());
            else if (a == "--answer")
                host.answers.push_back(value() == "yes" ? Tresora::Platform::PromptAnswer::Yes
                                                        : Tresora::Platform::PromptAnswer::No);
            else {
                std::filesystem::path p = std::filesystem::absolute(a).lexically_normal();
                host.items.push_back(ScriptedOperationHost::MakeItem(
                    p.string(), std::filesystem::path(a).lexically_normal().string(), "driver"));
                host.selected.push_back(host.items.size() - 1);
            }
        } catch (const std::exception& e) {
            std::cerr << e.what() << "\n";
            return Usage();
        }
    }
    std::getline(std::cin, host.dialogAnswer.password);
    if (kind == "change") {
        host.oldPassword = host.dialogAnswer.password;
        std::getline(std::cin, host.newPassword);
        host.newHint = host.dialogAnswer.hint;
    }
    InstallExtractorStub();

    std::unique_ptr<ProjectProcessor> op;
    if (kind == "encrypt" || kind == "encrypt-to") op = std::make_unique<ProjectEncryptor>(host, true);
    else if (kind == "decrypt" || kind == "decrypt-to") op = std::make_unique<ProjectDecryptor>(host, true);
    else if (kind == "zip") op = std::make_unique<ProjectZip>(host, true);
    else if (kind == "test") op = std::make_unique<ProjectTester>(host, false);
    else if (kind == "change") op = std::make_unique<ProjectChangePassword>(host, true);
    else if (kind == "sfx" || kind == "email") {
        auto sfx = std::make_unique<ProjectSelfExtractor>(host, true);
        sfx->attachment = kind == "email";
        op = std::move(sfx);
    } else {
        return Usage();
    }
    if (kind.size() > 3 && kind.substr(kind.size() - 3) == "-to") {
        op->sendTo = true;
        op->destination = dest;
        host.dialogAnswer.path = dest;
    } else {
        host.dialogAnswer.path = out;
    }
    op->Run();

    for (const auto& q : host.questions) std::cout << "question: " << q << "\n";
    for (const auto& s : host.summaries) std::cout << "summary: " << s.level << " " << s.message << "\n";
    for (const auto& f : host.shownInFolder) std::cout << "shown: " << f << "\n";
    for (const auto& item : host.items) std::cout << "item: " << item.path << "\n";
    return 0;
}
