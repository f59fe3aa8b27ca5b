#pragma once
// The 10,000 frequent passwords that the strength rule rejects (built into the program; see
// resources/CommonPasswords.txt for where the list comes from and its licence).
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

class CommonPasswordList {
public:
    // Exact, case-sensitive look-up.
    bool Contains(std::string_view password) const { return m_set.count(password) != 0; }
    std::size_t Size() const { return m_entries.size(); }
    // The entries, most frequent first.
    const std::vector<std::string_view>& Entries() const { return m_entries; }

    // Reads the list from its text: a header of lines up to the first empty line, then one
    // password a line.
    explicit CommonPasswordList(std::string_view text);

private:
    std::vector<std::string_view> m_entries;
    std::unordered_set<std::string_view> m_set;
};

// The process-wide list, built on first use and read only afterwards.
const CommonPasswordList& CommonPasswords();
