#pragma once
// The process-wide record of the user's settings under "Software\Tresora2Pro". Every member
// reads the store at each access and writes at each assignment, so a change made by another
// program of the suite is seen at the next access.
#include "core/settings/CRegValueBase.h"

class RegistrySettings {
public:
    static RegistrySettings& Instance();

    CString GetNoteLocation() { return noteloc.read(); }
    CString GetLastBackupDate() { return lastbackupdate.read(); }

    CRegDWORD Obfuscate;
    CRegDWORD singleSignOn;
    CRegDWORD HideExtensions;
    CRegDWORD Lingo;
    CRegDWORD timeout;
    CRegDWORD timeouttime;
    CRegString lastbackupdate;
    CRegDWORD zoom;
    CRegDWORD dropbox;
    CRegDWORD dropboxbusiness;
    CRegDWORD googledrive;
    CRegDWORD onedrive;
    // Folders of sync tools the suite cannot read (rclone and others); "-" when none.
    CRegString googledrivefolder;
    CRegString onedrivefolder;
    CRegDWORD cloudObserve;
    CRegDWORD showUpdates;
    CRegDWORD noteview;
    CRegDWORD mainview;
    CRegString noteloc;
    CRegDWORD CachePassword;
    CRegString shredManager;

    RegistrySettings();
    RegistrySettings(const RegistrySettings&) = delete;
    RegistrySettings& operator=(const RegistrySettings&) = delete;

private:
    void Load();
};

// The current local time as "%m/%d/%Y %H:%M:%S", whatever the locale.
CString FormatCurrentDateTime();
