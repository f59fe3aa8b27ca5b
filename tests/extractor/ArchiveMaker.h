#pragma once
// Self-extracting archives of real encrypted files, for the Extractor's tests.
#include <string>
#include <vector>

namespace ExtractorTest {

struct ArchiveItem {
    std::string name;      // the stored name, without ".t2p"; folders separated by '\'
    std::string content;   // empty: an empty plain file
    std::string password;  // of the encrypted file
    std::string trailerName = {};  // the name the file is encrypted under; empty: the stored
                                   // name's last part
};

// Encrypts each item's content under its trailer name (in a scratch folder below
// work, removed again) and writes the archive with CSelfExtractor::Create and the stub
// provider in force. False when anything failed.
bool MakeArchive(const std::string& work, const std::string& archive,
                 const std::vector<ArchiveItem>& items, const std::string& hint);

}  // namespace ExtractorTest
