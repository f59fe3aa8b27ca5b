#pragma once
// An encrypted file with a hint, for a dialog's real session given the wrong password: the
// messages are recorded, and afterwards the file must be untouched and no plaintext left.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Prompt.h"
#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace TestSupport {

struct WrongPasswordFixture {
    struct Recorder : Tresora::Platform::Prompt {
        std::vector<Tresora::Platform::PromptRequest> seen;
        Tresora::Platform::PromptAnswer Show(const Tresora::Platform::PromptRequest& r) override {
            seen.push_back(r);
            return Tresora::Platform::PromptAnswer::Ok;
        }
    };
    std::shared_ptr<Recorder> prompt = std::make_shared<Recorder>();
    Tresora::Platform::ScopedPrompt scoped{prompt};
    TempDir docs;
    std::string name;
    std::string hint;
    std::string path;
    std::string before;

    WrongPasswordFixture(const std::string& plainName, const std::string& passwordHint)
        : name(plainName), hint(passwordHint) {
        WriteFile(docs / name, "original");
        auto enc = EngineTest::Encrypt(docs / name, "right-pw", EngineTest::Aes(), hint);
        EXPECT_EQ(enc.code, 0);
        std::filesystem::remove(docs / name);
        path = enc.path;
        before = ReadFile(path);
    }

    // One message, with the hint; the file as it was; no plaintext in the runtime folder.
    void ExpectToldAndNothingLeft() const {
        ASSERT_EQ(prompt->seen.size(), 1u);
        EXPECT_NE(prompt->seen[0].text.find("Password hint: " + hint), CString::npos);
        EXPECT_EQ(ReadFile(path), before);
        for (const auto& e :
             std::filesystem::recursive_directory_iterator(getenv("XDG_RUNTIME_DIR")))
            EXPECT_FALSE(e.is_regular_file() && e.path().filename() == name) << e.path();
    }
};

}  // namespace TestSupport
