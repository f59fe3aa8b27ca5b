/*
 * Splits the embedded list into views that point into its bytes, which must therefore outlive the
 * list; the vector keeps file order, the set serves the look-up.
 */
#include "core/model/CommonPasswords.h"

#include "core/model/ModelResources.h"

CommonPasswordList::CommonPasswordList(std::string_view text) {
    // Without an empty line the whole text counts as header and the list stays empty.
    size_t end = text.find("\n\n");
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 2);
    while (!text.empty()) {
        size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A repeated password keeps only its first place.
        if (!line.empty() && m_set.insert(line).second) m_entries.push_back(line);
    }
}

const CommonPasswordList& CommonPasswords() {
    static const CommonPasswordList list(Tresora::Model::FindModelResource("CommonPasswords.txt"));
    return list;
}
