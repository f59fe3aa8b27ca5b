#pragma once
// The rules of the destination dialogs (e-mail attachment, self-extracting file, zip archive,
// send-to folder): texts and pictures, what each shows, pre-fill, the checks of OK and the
// finished destination.
#include <string_view>

#include "platform/CString.h"
#include "portico/PasswordChecks.h"

namespace Tresora::UI {

enum class DestinationKind { Email, Sfx, Zip, SendTo };

// The file extensions the dialogs append (a self-extracting program is a ".run" on Linux).
inline constexpr const char* kSfxExtension = ".run";
inline constexpr const char* kEmailExtension = ".run";
inline constexpr const char* kZipExtension = ".zip";

inline constexpr const char* kInvalidDestinationMessage = "Invaild destination folder";
inline constexpr const char* kInvalidFileNameMessage = "Invalid filename";

struct DestinationTexts {
    const char* okText;
    const char* header;
    int headerBitmap;
    const char* fileNamePrompt;  // empty: no file name asked
    const char* locationPrompt;
    const char* extension;       // empty: none
    int helpTopic;
};
DestinationTexts DestinationTextsFor(DestinationKind kind, int mode, int dpiClass);

struct DestinationLayout {
    bool passwordPart;   // password field, show/hide, Keyfile and the strength display
    bool confirmation;   // confirmation, hint and their labels, the strength display
    bool random;         // the Random button
    bool hasFileName;    // the file-name field and its label
};
// askPassword false: only location, file name, Browse, help, OK and Cancel. Mode 1: the
// password alone. Send-to asks no file name and offers no Random in mode 1.
DestinationLayout DestinationLayoutFor(DestinationKind kind, bool askPassword, int mode);

// Pre-fill from a cache only when the password is asked, a cache was given and either it
// asks for it always or the "CachePassword" setting is on.
bool ShouldPrefillDestination(bool askPassword, bool cacheGiven, bool cacheAlwaysPrefill,
                              unsigned long cachePassword);

// The send-to dialog shows the caller's folder when it is longer than 2 characters.
bool ShowsInitialFolder(std::string_view folder);

// A name of one or more ASCII letters, digits, '_', '-', '.' or spaces.
bool IsValidDestinationName(std::string_view name);
// An absolute path of an existing folder.
bool IsExistingFolder(const CString& path);

// What OK (and a key file) check first: the folder, then the name when one is asked, and
// that the name with the extension FinishDestination gives it fits the folder's limit on a
// name (pathconf's _PC_NAME_MAX, 255 bytes on the usual file systems). Failures:
// kInvalidDestinationMessage (focus on the location), kInvalidFileNameMessage or the name's
// limit (focus on the file name).
enum class DestinationField { None, Location, FileName };
struct DestinationCheck {
    bool ok = true;
    CString message;
    DestinationField focus = DestinationField::None;
};
DestinationCheck CheckDestination(const CString& location, std::string_view fileName,
                                  bool hasFileName, std::string_view extension);

// The finished destination: the folder with a '/' at its end and, when a name is asked, the
// name and the extension (appended only when the name does not end in it, ignoring case).
CString FinishDestination(const CString& location, const CString& fileName, bool hasFileName,
                          std::string_view extension);

// The folder chosen by browsing, ending in '/'.
CString BrowsedFolder(const CString& folder);

}  // namespace Tresora::UI
