// The model's batch removal and move against the one-at-a-time operations.
#include <gtest/gtest.h>

#include <random>

#include "core/library/CSADirRead.h"

namespace {

using Entry = CSADirRead::CSAFileEntry;

// Draws from rng in a fixed order, so two generators in the same state give equal libraries. The
// batch test needs this to start both sides alike.
CSADirRead MakeLibrary(std::mt19937& rng) {
    CSADirRead lib;
    const char* keys[] = {"A", "B", "C"};
    for (int i = 0; i < 40; ++i) {
        Entry e;
        // Few distinct paths, so that one path sits in several folders and lists.
        e.path = "/p/" + std::to_string(rng() % 15);
        e.name = e.path;
        e.size = rng() % 1000;
        e.favourite = rng() % 3 == 0;
        e.folderKey = keys[rng() % 3];
        lib.addFileToLibrary(e, e.folderKey);
    }
    lib.UpdateFavourites();
    lib.ApplyFilter("", lib.Files());
    return lib;
}

std::vector<std::pair<CString, CString>> Dump(CSADirRead& lib) {
    std::vector<std::pair<CString, CString>> out;
    // Entries are dumped in the order the containers hold them, so a batch that leaves the right
    // entries in another order still differs.
    for (auto& [key, list] : lib.Library())
        for (auto& e : list) out.emplace_back("L" + key, e.path + "|" + e.folderKey);
    for (auto* list : {&lib.Files(), &lib.Favourites(), &lib.LibraryWithFilter()})
        for (auto& e : *list) out.emplace_back("F", e.path + "|" + e.folderKey);
    out.emplace_back("size", std::to_string(lib.runningSize()));
    return out;
}

TEST(BatchModel, RemovalAndMoveEqualTheirSingleSteps) {
    std::mt19937 rng(1234);
    const char* keys[] = {"A", "B", "C", "D"};
    for (int round = 0; round < 200; ++round) {
        // Copied before the first library advances rng. Both libraries then come from the same
        // numbers, while rng itself moves on to draw the pairs and the next round.
        std::mt19937 copy = rng;
        CSADirRead one = MakeLibrary(rng);
        CSADirRead batch = MakeLibrary(copy);
        CSADirRead::PathKeyList pairs;
        // The library has paths /p/0 to /p/14 and keys A to C. Here /p/15 and D can come up too,
        // so some pairs match nothing. Up to 11 pairs are drawn, repeats and an empty batch
        // included.
        for (int i = 0, n = int(rng() % 12); i < n; ++i)
            pairs.emplace_back("/p/" + std::to_string(rng() % 16), keys[rng() % 4]);
        if (round % 2 == 0) {
            size_t removed = 0;
            for (const auto& [path, key] : pairs) removed += one.removeLibraryFile(path, key);
            EXPECT_EQ(batch.removeLibraryFiles(pairs), removed);
        } else {
            CSADirRead::PathKeyList moves;
            // The same pair type is used the other way round for moves: key first, then path.
            for (const auto& [path, key] : pairs) moves.emplace_back(key, path);
            const CString to = "T";
            for (const auto& [key, path] : moves) one.moveFileToNewLibrary(key, to, path);
            batch.moveFilesToNewLibrary(moves, to);
        }
        // Unknown keys may exist as empty folders on one side only.
        for (auto* lib : {&one, &batch})
            std::erase_if(lib->Library(), [](const auto& kv) { return kv.second.empty(); });
        ASSERT_EQ(Dump(one), Dump(batch)) << "round " << round;
    }
}

}  // namespace
