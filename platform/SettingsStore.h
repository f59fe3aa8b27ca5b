#pragma once
// The per-user settings store that stands in for the registry: one text file in
// $XDG_CONFIG_HOME/tresora2pro (folder 0700, file 0600). Key paths and value names keep their
// spelling and compare ignoring case; values are typed. Every read sees the file as other
// processes left it; every write locks, re-reads, changes its one value and replaces the file
// atomically, so concurrent writers lose nothing. Lines written by hand with Windows line ends
// are read; lines it does not understand are reported and kept as they are.
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Platform {

enum class SettingsRoot { CurrentUser, LocalMachine };

struct SettingValue {
    enum class Type { Dword, String };
    Type type = Type::Dword;
    uint32_t dword = 0;
    CString text;

    static SettingValue Dword(uint32_t v) { return SettingValue{Type::Dword, v, {}}; }
    static SettingValue String(CString s) { return SettingValue{Type::String, 0, std::move(s)}; }
    bool operator==(const SettingValue&) const = default;
};

class SettingsStore {
public:
    // The store of the current user, at the place the environment names now.
    static SettingsStore ForCurrentUser();
    explicit SettingsStore(CString folder);

    // False when the value (or the whole store) is missing or cannot be read.
    bool Read(SettingsRoot root, const CString& keyPath, const CString& name,
              SettingValue& out) const;
    // False when the value could not be stored; the store is then as it was.
    bool Write(SettingsRoot root, const CString& keyPath, const CString& name,
               const SettingValue& value) const;
    bool Delete(SettingsRoot root, const CString& keyPath, const CString& name) const;

    const CString& FilePath() const { return m_file; }

private:
    struct Entry {
        SettingsRoot root;
        CString keyPath;
        CString name;
        SettingValue value;
    };
    using Map = std::map<CString, Entry>;
    // The file as it stands: its lines (without the line feed, a carriage return kept) and
    // the values it holds. A rewrite changes only the line of the value written; every other
    // line, understood or not, goes back byte for byte.
    struct Document {
        std::vector<CString> lines;
        Map map;
        // Lines that define a value (the last one counts), by MapKey.
        std::map<CString, std::vector<size_t>> linesOf;
        // Last line that belongs to a section, by lower-case section header.
        std::map<CString, size_t> sectionEnd;
    };

    static CString MapKey(SettingsRoot root, const CString& keyPath, const CString& name);
    // False when the file exists but cannot be read. Lines it does not understand are
    // reported on standard error, once per process.
    bool Load(Document& doc) const;
    bool Modify(SettingsRoot root, const CString& keyPath, const CString& name,
                const std::optional<SettingValue>& value) const;

    CString m_folder;
    CString m_file;
    CString m_lockFile;
};

}  // namespace Tresora::Platform
