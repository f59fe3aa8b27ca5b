#pragma once
// What the batch engine's tests share: a recording observer, a small folder, a run of a plan
// over it, and what a folder or an encrypted file holds.
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/batch/BatchEngine.h"
#include "core/engine/FileDecryptor.h"
#include "platform/File.h"
#include "tests/support/TempDir.h"

namespace BatchTest {

namespace fs = std::filesystem;
using namespace Tresora::Batch;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

inline const char kPassword[] = "correct horse";

// Every call the engine makes, in order, with the stop flag set on a chosen start.
struct Recorder : BatchObserver {
    std::vector<ScanNote> notes;
    std::vector<size_t> started;
    std::vector<ItemResult> done;
    size_t total = SIZE_MAX;
    std::atomic<bool>* stopOnStart = nullptr;
    std::function<void(size_t)> onStart;
    void Noted(const ScanNote& n) override { notes.push_back(n); }
    void Started(size_t files) override { total = files; }
    void ItemStarted(size_t index, const CString&, int64_t) override {
        started.push_back(index);
        if (stopOnStart) stopOnStart->store(true);
        if (onStart) onStart(index);
    }
    void ItemDone(const ItemResult& r) override { done.push_back(r); }
};

// Every regular file below root with its contents, by relative path.
inline std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file() && !e.is_symlink()) out[fs::relative(e.path(), root).string()] = ReadFile(e.path());
    return out;
}

inline std::map<std::string, std::string> Folder(const std::string& root) {
    const std::map<std::string, std::string> files = {
        {"a.txt", "alpha"}, {"sub/b.bin", std::string(7000, 'b')}, {"sub/deeper/c", ""},
        {".hidden", "hidden text"}};
    for (const auto& [name, data] : files) {
        fs::create_directories(fs::path(root + "/" + name).parent_path());
        WriteFile(root + "/" + name, data);
    }
    return files;
}

inline BatchSummary RunPlan(Operation op, const std::string& folder, Recorder& rec,
                     const std::string& staging = "", const StopRequest& stop = StopRequest()) {
    BatchPlan plan;
    plan.operation = op;
    plan.folders = {folder};
    plan.password.Assign(kPassword);
    plan.stagingFolder = staging;
    BatchEngine engine(plan, rec);
    return engine.Run(stop);
}

// The plaintext an encrypted file holds, by the file engine's own decryptor into another
// folder.
inline std::string Decrypted(const std::string& t2p, const std::string& into) {
    CFile file;
    Tresora::Security::FileDecryptor d(&file, false, kPassword);
    d.toDestination = true;
    CString path = t2p, hint;
    EXPECT_EQ(d.ProcessFile(path, hint, false, into), 0) << t2p;
    return ReadFile(path);
}

}  // namespace BatchTest
