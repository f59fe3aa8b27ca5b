/*
 * Builds an archive the way a user's would come about: each item is written to a scratch file,
 * encrypted unless it is empty, and handed to one CSelfExtractor, whose Create writes the result.
 * A single flag carries success through the steps, so after a failure the remaining encrypting,
 * adding and creating is skipped, while the scratch folder is still removed. The stub provider
 * must be set before the call.
 */
#include "tests/extractor/ArchiveMaker.h"

#include <filesystem>

#include "core/engine/FileEncryptor.h"
#include "core/settings/CipherSettings.h"
#include "core/sfx/SelfExtractor.h"
#include "platform/File.h"
#include "tests/support/TempDir.h"

namespace ExtractorTest {

bool MakeArchive(const std::string& work, const std::string& archive,
                 const std::vector<ArchiveItem>& items, const std::string& hint) {
    const std::string src = work + "/archive-sources";
    std::filesystem::create_directories(src);
    CSelfExtractor writer;
    bool ok = true;
    int n = 0;
    for (const ArchiveItem& i : items) {
        // A numbered folder for each item, so that a\x.txt and b\x.txt, which share a last part,
        // do not overwrite each other.
        const std::string folder = src + "/" + std::to_string(n++);
        std::filesystem::create_directory(folder);
        // For sub\b.txt the last backslash is at 3, so the name starts at 4 and is b.txt. Without
        // a backslash npos + 1 wraps to 0 and the whole name is used.
        const std::string plain =
            folder + "/" +
            (i.trailerName.empty() ? i.name.substr(i.name.find_last_of('\\') + 1) : i.trailerName);
        TestSupport::WriteFile(plain, i.content);
        CString path = plain;
        if (!i.content.empty()) {
            Tresora::Security::CipherSettings settings;
            settings.LoadDefaults();
            CFile file;
            Tresora::Security::FileEncryptor encryptor(&file, false, i.password, settings);
            CString hintOut;
            ok = ok && encryptor.ProcessFile(path, hintOut, false, "") == 0;
        }
        ok = ok && writer.AddFile(path, i.name);
    }
    ok = ok && writer.Create(SfxStubResourceId, archive, hint) == SfxOk;
    std::filesystem::remove_all(src);
    return ok;
}

}  // namespace ExtractorTest
