#pragma once
// What an encrypted file holds, read from a copy so the file itself is left alone.
#include <filesystem>
#include <string>

#include "tests/core/engine/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace SessionTest {

inline std::string Content(const std::string& t2p, const std::string& password = "pw") {
    TestSupport::TempDir out;
    std::filesystem::copy_file(t2p, out / "c.t2p");
    auto o = EngineTest::Decrypt(out / "c.t2p", password);
    return o.code == 0 ? TestSupport::ReadFile(o.path) : "<code " + std::to_string(o.code) + ">";
}

}  // namespace SessionTest
