/*
 * Uses the category number as an index into one fixed table, after a range check that the three
 * lookups share. The order of the rows is thus the numbering: moving or inserting a row changes
 * what the numbers stored in notes mean.
 */
#include "app/notes/NoteCategories.h"

namespace Tresora {

namespace {

struct Category {
    const char* dialogName;
    const char* listName;
    uint32_t colour;
};

const Category kCategories[] = {
    {"Application Password", "Application Password", 0x3E78B3},
    {"Finance", "Finance", 0x1AB7EA},
    {"Legal Document", "Legal Documents", 0x1ABC9C},
    {"Membership", "Memberships", 0xE67E22},
    {"No category", "No Category", 0xEAB766},
    {"Other", "Other", 0x1ABC9C},
    {"Personal", "Personal", 0x9B7CAB},
    {"Server", "Server", 0x7F8C8D},
    {"Software licence", "Software Licence", 0xE74C3C},
    {"Wifi passwords", "Wifi Password", 0x34495E},
    {"Work related", "Work Related", 0x2ECC71},
};

// The quotient is the row count, 11, so 10 passes while 11 and -1 do not.
bool Valid(int32_t c) { return c >= 0 && c < int32_t(sizeof kCategories / sizeof *kCategories); }

}  // namespace

CString NoteDialogCategoryName(int32_t c) { return Valid(c) ? kCategories[c].dialogName : ""; }

CString GetNoteCategoryName(int32_t c) { return Valid(c) ? kCategories[c].listName : ""; }

bool NoteCategoryColour(int32_t c, uint32_t& rgb) {
    // On failure rgb keeps the caller's value.
    if (!Valid(c)) return false;
    rgb = kCategories[c].colour;
    return true;
}

}  // namespace Tresora
