/*
 * Supplies the texts, the layout and the OK checks of the dialogs that ask where output should go.
 * The kind selects the texts and the extension; on OK, CheckDestination tests the folder and name,
 * and FinishDestination joins them into the path. CheckDestination calls FinishDestination itself
 * to measure the name, so both must be given the same extension. The folder test and the name
 * limit query the file system; the rest works on its arguments alone.
 */
#include "portico/DestinationModel.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/util/PlainFileName.h"
#include "platform/CString.h"
#include "platform/PathParts.h"

namespace Tresora::UI {

namespace {
constexpr const char* kBrowsePrompt = "Click the 'Browse' button to select location ->";
}

DestinationTexts DestinationTextsFor(DestinationKind kind, int mode, int dpiClass) {
    const bool small = dpiClass == 0;
    switch (kind) {
        case DestinationKind::Email:
            return {"Cr&eate", "Create an email with an encrypted attachment.",
                    small ? 6016 : 1050, "Enter attachment filename",
                    "Click to select attachment location ->", kEmailExtension, 5};
        case DestinationKind::Sfx:
            return {"Cr&eate", "Create a self-extraction file", small ? 10122 : 1052,
                    "Self-extracting filename", kBrowsePrompt, kSfxExtension, 3};
        case DestinationKind::Zip:
            return {"C&reate", "Create a Zip file", small ? 10155 : 1053, "Enter Zip filename",
                    kBrowsePrompt, kZipExtension, 4};
        // Leaves the switch because the send-to texts depend on the mode, not on the DPI class.
        case DestinationKind::SendTo:
            break;
    }
    if (mode == 1)
        return {"&Send", "Send Decrypted copies of your files to another location.", 1043, "",
                kBrowsePrompt, "", 1};
    return {"&Send", "Send Encrypted copies of your files to another location.", 1044, "",
            kBrowsePrompt, "", mode == 0 ? 0 : 1};
}

DestinationLayout DestinationLayoutFor(DestinationKind kind, bool askPassword, int mode) {
    const bool hasFileName = kind != DestinationKind::SendTo;
    if (!askPassword) return {false, false, false, hasFileName};
    const bool passwordOnly = mode == 1;
    // Only send-to loses the Random button in mode 1; the other kinds keep it although their
    // confirmation is hidden.
    const bool random = !(kind == DestinationKind::SendTo && mode == 1);
    return {true, !passwordOnly, random, hasFileName};
}

bool ShouldPrefillDestination(bool askPassword, bool cacheGiven, bool cacheAlwaysPrefill,
                              unsigned long cachePassword) {
    return askPassword && cacheGiven && (cacheAlwaysPrefill || cachePassword != 0);
}

// "/" and "/a" are not shown, "/ab" is.
bool ShowsInitialFolder(std::string_view folder) { return Utf8Length(folder) > 2; }

bool IsValidDestinationName(std::string_view name) { return IsPlainFileName(name); }

bool IsExistingFolder(const CString& path) {
    if (path.empty() || path[0] != '/') return false;
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DestinationCheck CheckDestination(const CString& location, std::string_view fileName,
                                  bool hasFileName, std::string_view extension) {
    // The folder comes first because the name limit below is asked of that folder.
    if (!IsExistingFolder(location))
        return {false, kInvalidDestinationMessage, DestinationField::Location};
    if (!hasFileName) return {};
    if (!IsValidDestinationName(fileName))
        return {false, kInvalidFileNameMessage, DestinationField::FileName};
    // The name as it will be written; only ASCII is allowed, so its bytes are its characters.
    const size_t length = Tresora::Platform::FileNameOf(
        FinishDestination(location, CString(fileName), true, extension)).size();
    // pathconf gives -1 both on failure and when there is no fixed limit; NAME_MAX then stands in.
    // With a limit of 255 and ".zip", a name of 251 bytes without the extension passes, while 252
    // makes 256 and is refused.
    long limit = ::pathconf(location.c_str(), _PC_NAME_MAX);
    if (limit <= 0) limit = NAME_MAX;
    if (length > size_t(limit))
        return {false,
                "The file name is too long: a name in this folder can have at most " +
                    std::to_string(limit) + " characters, the extension included.",
                DestinationField::FileName};
    return {};
}

CString FinishDestination(const CString& location, const CString& fileName, bool hasFileName,
                          std::string_view extension) {
    CString path = location;
    // "/tmp" and "/tmp/" give the same path; an empty location becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    if (!hasFileName) return path;
    path += fileName;
    // The size test must come first: the subtraction is unsigned and would wrap for a name shorter
    // than the extension. With ".zip", "a.ZIP" stays as it is and "zip" becomes "zip.zip".
    const bool hasExtension =
        fileName.size() >= extension.size() &&
        Tresora::Platform::EqualsNoCase(
            std::string_view(fileName).substr(fileName.size() - extension.size()), extension);
    if (!hasExtension) path += extension;
    return path;
}

CString BrowsedFolder(const CString& folder) {
    // An empty folder does not return here and becomes "/".
    if (!folder.empty() && folder.back() == '/') return folder;
    return folder + "/";
}

}  // namespace Tresora::UI
