#pragma once
// One value of a parsed JSON document. An item owns its elements and member values.
#include <map>
#include <memory>
#include <vector>

#include "platform/CString.h"

class JsonItem {
public:
    enum Kind { Null = 0, Text = 1, Boolean = 2, Number = 3, Array = 4, Object = 5 };
    using MemberMap = std::map<CString, std::unique_ptr<JsonItem>>;

    explicit JsonItem(int kind = Null) : kind(kind) {}
    JsonItem(const JsonItem&) = delete;
    JsonItem& operator=(const JsonItem&) = delete;

    int GetKind() const { return kind; }
    // The text of a text item (UTF-8); empty for any other kind.
    const CString& GetText() const { return text; }
    int GetBoolean() const { return boolean; }
    double GetNumber() const { return number; }
    const std::vector<std::unique_ptr<JsonItem>>& GetArray() const { return array; }
    const MemberMap& GetMembers() const { return members; }
    // The member's value, or null when the item has no member of that name.
    const JsonItem* FindMember(const CString& name) const;
    // The member names in map order; empty for an item that is not an object.
    std::vector<CString> GetMemberNames() const;

private:
    friend class JsonReader;

    int kind;
    CString text;
    int boolean = 0;
    double number = 0;
    std::vector<std::unique_ptr<JsonItem>> array;
    MemberMap members;
};
