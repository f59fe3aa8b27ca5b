/*
 * Pins the text that belongs to each result code and the empty text for codes that have none.
 */
#include <gtest/gtest.h>

#include "core/util/TresoraResult.h"

using Tresora::Utils::CTresoraResult;

TEST(ResultCode, EveryCodeHasItsText) {
    // Texts are compared character for character, so the trailing spaces of -5, -17 and -28 count.
    // The placeholder in -14 is part of the text and is returned as it stands, not filled in.
    const std::pair<int, const char*> table[] = {
        {8, "File read only"},
        {1, "Empty Input"},
        {0, "OK"},
        {-1, "File read error"},
        {-3, "File already encrypted"},
        {-4, "File not encrypted"},
        {-5, "Password incorrect "},
        {-6, "File empty"},
        {-7, "System file"},
        {-8, "File already exists"},
        {-10, "File does not exists"},
        {-12, "Destination device is read only"},
        {-14, "File already exists and has been renamed to <filename>_(number).extension"},
        {-15, "Failed to encrypt file."},
        {-16, "Failed to decrypt file."},
        {-17, "Access Denied. You do not have write access for this directory "},
        {-19, "Hard disk is full"},
        {-20, "File locked by other process"},
        {-21, "File was encrypted with a newer version of Tresora 2 Professional. Please use the latest version of Tresora 2 Professional"},
        {-23, "Could not destory file"},
        {-24, "Could not destory folder"},
        {-25, "There has been a problem whilst encrypting your file. To prevent your original file from being corrupted your last changes have not been saved."},
        {-26, "Failed to decrypt file, Header could not be removed"},
        {-27, "Could not move file to your USB Drive"},
        {-28, "Failed to decrypt file. Filepath too long, try renaming or moving the file then try again. "},
        {-29, "Failed to decrypt file. Decrypted contents corrupted"},
    };
    for (const auto& [code, text] : table) EXPECT_EQ(CTresoraResult::getStringResult(code), text) << code;
}

TEST(ResultCode, CodesWithoutTextGiveAnEmptyText) {
    // Covers the gaps inside the known range, such as -2 and -9, the direct neighbours 7 and 9 of
    // code 8, and -30 just past the last one. INT32_MIN and INT32_MAX would break a lookup that
    // used the code as an index without a range check.
    for (int code : {-2, -9, -11, -13, -18, -22, -30, 2, 7, 9, 99, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(CTresoraResult::getStringResult(code), "") << code;
}
