#include "core/settings/RegistrySettings.h"

#include <time.h>

namespace {
const char* const kKey = "Software\\Tresora2Pro\\";
CString K(const char* name) { return CString(kKey) + name; }
}  // namespace

CString FormatCurrentDateTime() {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char buf[128];
    // Numeric fields only, so the text is the same in every locale.
    size_t n = strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &local);
    return CString(buf, n);
}

RegistrySettings& RegistrySettings::Instance() {
    static RegistrySettings record;  // built once, thread-safe, destroyed at exit
    return record;
}

RegistrySettings::RegistrySettings() { Load(); }

void RegistrySettings::Load() {
    const int force = 1;
    Obfuscate = CRegDWORD(K("Obfuscate"), 0, force);
    singleSignOn = CRegDWORD(K("singleSignOn"), 1, force);
    HideExtensions = CRegDWORD(K("HideExtensions"), 0, force);
    Lingo = CRegDWORD(K("Lingo"), 0, force);
    timeout = CRegDWORD(K("timeout"), 1, force);
    timeouttime = CRegDWORD(K("timeouttime"), 1, force);
    lastbackupdate = CRegString(K("lastbackupdate"), FormatCurrentDateTime(), force);
    zoom = CRegDWORD(K("zoom"), 0, force);
    dropbox = CRegDWORD(K("dropbox"), 0, force);
    dropboxbusiness = CRegDWORD(K("dropboxbusiness"), 0, force);
    googledrive = CRegDWORD(K("googledrive"), 0, force);
    onedrive = CRegDWORD(K("onedrive"), 0, force);
    googledrivefolder = CRegString(K("googledrivefolder"), "-", force);
    onedrivefolder = CRegString(K("onedrivefolder"), "-", force);
    cloudObserve = CRegDWORD(K("cloudObserve"), 0, force);
    showUpdates = CRegDWORD(K("showUpdates"), 0, force);
    noteview = CRegDWORD(K("noteview"), 1, force);
    mainview = CRegDWORD(K("mainview"), 0, force);
    noteloc = CRegString(K("noteloc"), "-", force);
    CachePassword = CRegDWORD(K("CachePassword"), 0, force);
    shredManager = CRegString("SOFTWARE\\Tresora2Pro\\shredManager", "-", force, HKEY_LOCAL_MACHINE);

    // The three values that must exist for the other programs are created with their
    // defaults when missing. A value that exists is left alone: writing back what was just
    // read would undo a change another process makes in between.
    for (CRegDWORD* v : {&timeouttime, &timeout, &singleSignOn}) {
        Tresora::Platform::SettingValue stored;
        if (!Tresora::Platform::SettingsStore::ForCurrentUser().Read(v->GetRoot(), v->GetKeyPath(),
                                                                     v->GetValueName(), stored))
            *v = v->read();
    }
}
