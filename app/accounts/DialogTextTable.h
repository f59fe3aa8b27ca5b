#pragma once
// The translated texts of the first-user, reset and password-settings dialogs: English (0),
// Spanish (1), Italian (2) and Portuguese (3). Texts are UTF-8.
#include <map>
#include <utility>
#include <vector>

#include "platform/CString.h"

class DialogTextTable {
public:
    // The table, built on first use.
    static DialogTextTable& Instance();

    // The text of key in language; "error" when the language or the key is not in the table.
    CString GetText(int language, int key) const;

private:
    DialogTextTable();
    std::map<int, std::vector<std::pair<int, CString>>> m_languages;
};
