#pragma once
// The main program's named constants: its own file names, two of its settings, its title and
// the update address; the keys of the library tree's fixed folders come from
// core/library/FolderKeys.h. Paths inside a folder are joined with "/".
#include "platform/CString.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/library/FolderKeys.h"
#include "platform/Prompt.h"

namespace Tresora::Shell {

inline const CString EncryptedFileExtension = Tresora::Security::kEncryptedExtension;
inline const CString ZipFileExtension = ".zip";
inline const CString AccountFolderName = "Tresora2Professional";
inline const CString AccountFileName = "T2PID0x1001.dat";
inline const CString EncryptedAccountFileName = AccountFileName + EncryptedFileExtension;
inline const CString LibraryFileName = "Tresora2Professional.t2L";
inline const CString FolderTreeFileName = "Tresora2Professional.t2f";
inline const CString NotesFileName = "T2_SecureNotes.t2n";
inline const CString EncryptedNotesFileName = NotesFileName + EncryptedFileExtension;
inline const CString NotesTempFileName = "T2_SecureNotes.t2nt" + EncryptedFileExtension;

inline const CString QuickStartRegistryValue = "Software\\Tresora2Pro\\QuickV7";
inline const CString UpdateFlagRegistryValue = "Software\\Tresora2Pro\\Update";

inline const CString ProductTitle = Tresora::Platform::kProductTitle;

// The address of the version text: the setting "UpdateCheckUrl", for example
// "http://host//files//Latest//latest7.txt" (the doubled slashes are sent as they stand).
// Empty (the default): no check is made.
CString UpdateCheckUrl();

// A file of a folder: folder + "/" + name.
CString JoinPath(const CString& folder, const CString& name);

// The user's settings key shared by every program of the suite.
inline const CString SettingsKey = "Software\\Tresora2Pro";

}  // namespace Tresora::Shell
