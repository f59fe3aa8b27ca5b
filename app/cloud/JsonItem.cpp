/*
 * Looks members up by exact name and lists them in the map's sorted order; a returned pointer
 * stays owned by the item.
 */
#include "app/cloud/JsonItem.h"

const JsonItem* JsonItem::FindMember(const CString& name) const {
    auto it = members.find(name);
    return it == members.end() ? nullptr : it->second.get();
}

std::vector<CString> JsonItem::GetMemberNames() const {
    std::vector<CString> names;
    names.reserve(members.size());
    for (const auto& m : members) names.push_back(m.first);
    return names;
}
