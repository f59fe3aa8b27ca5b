/*
 * Reads the sync folder out of a copied SQLite settings database and offers it to Accept; if none
 * is found or it is refused, the folder from the setting is offered instead. ReadSyncRoot picks
 * the database and tidies the path, ReadValue runs the one query.
 */
#include "app/cloud/GoogleDrive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include "app/cloud/CloudFiles.h"
#include "core/settings/RegistrySettings.h"
#include "platform/XdgFolders.h"

namespace {
bool ReadValue(sqlite3* db, CString& value) {
    sqlite3_busy_timeout(db, GoogleDrive::kBusyTimeoutMs);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT data_value FROM data WHERE entry_key = 'local_sync_root_path';",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    bool ok = false;
    // A row with NULL, a number or a blob counts as no value, just like no row or a lock that
    // outlasts the timeout.
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_TEXT) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        int n = sqlite3_column_bytes(stmt, 0);
        if (text) {
            value.assign(reinterpret_cast<const char*>(text), size_t(n));
            ok = true;
        }
    }
    sqlite3_finalize(stmt);
    return ok;
}
}  // namespace

GoogleDrive::GoogleDrive() {
    excludedFolders = {".dropbox.cache"};
    excludedFiles = {"desktop.ini"};
}

bool GoogleDrive::ReadSyncRoot(CString& root) {
    const CString base = Tresora::Platform::XdgDataHome() + "/Google/Drive/";
    for (const char* name : {"sync_config.db", "user_default/sync_config.db"}) {
        const CString path = base + name;
        struct stat st;
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when the open fails, and it has to be closed
            // too.
            sqlite3_close(db);
            continue;
        }
        CString value;
        bool ok = ReadValue(db, value);
        sqlite3_close(db);
        // Once a database opens, its answer is final: the second name is not tried when the value
        // is missing.
        if (!ok) return false;
        // The prefix is four characters, so "\\?\D:\Drive" becomes "D:\Drive".
        if (value.rfind("\\\\?\\", 0) == 0) value.erase(0, 4);
        if (value.empty()) return false;
        root = value;
        return true;
    }
    return false;
}

bool GoogleDrive::Detect() {
    CString candidate;
    if (ReadSyncRoot(candidate) && Accept(candidate)) return true;
    return Tresora::Cloud::FolderFromSetting(
               RegistrySettings::Instance().googledrivefolder.read(), candidate) &&
           Accept(candidate);
}

bool GoogleDrive::IsEnabled() const {
    return RegistrySettings::Instance().googledrive.read() != 0;
}
