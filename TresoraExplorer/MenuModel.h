#pragma once
// The context menu of the file managers, without any toolkit: which items a selection gets,
// their command offsets and texts, the operation mode each command opens and the cloud
// folder a copy command sends to. Every file manager's menu is drawn from this one model.
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/CString.h"

class CloudBase;

namespace Tresora::Explorer {

// Command offsets; every menu reserves all 24 whatever it shows.
enum ExplorerMenuCommand {
    CmdEncrypt = 0,
    CmdDecrypt = 1,
    CmdSendMenu = 2,
    CmdEncryptedCopyMenu = 3,
    CmdEncryptedCopyFolder = 4,
    CmdEncryptedCopyDropbox = 5,
    CmdEncryptedCopyDropboxBusiness = 6,
    CmdEncryptedCopyGoogleDrive = 7,
    CmdEncryptedCopyOneDrive = 8,
    CmdDecryptedCopyMenu = 9,
    CmdDecryptedCopyFolder = 10,
    CmdDecryptedCopyDropbox = 11,
    CmdDecryptedCopyDropboxBusiness = 12,
    CmdDecryptedCopyGoogleDrive = 13,
    CmdDecryptedCopyOneDrive = 14,
    CmdChangePassword = 15,
    CmdViewHint = 16,
    CmdViewOriginalName = 17,
    CmdShred = 18,
    CmdSelfExtractor = 19,
    CmdZip = 20,
    CmdEmail = 21,
    CmdCheckUpdates = 22,
    CmdOptions = 23,
};
inline constexpr int kCommandCount = 24;

// Modes of the operation dialog.
enum ShellMode {
    ShellEncrypt = 0,
    ShellDecrypt = 1,
    ShellSelfExtractor = 2,
    ShellEncryptedCopyTo = 4,
    ShellDecryptedCopyTo = 5,
    ShellShred = 7,
    ShellZip = 9,
    ShellChangePassword = 10,
    ShellEmail = 11,
};

inline constexpr const char* kMenuTitle = "Tresora 2 Professional";

enum class SelectionKind { Encrypted, Plain, Folders, Mixed };

struct MenuItem {
    int offset = -1;  // -1 only for the top popup
    CString text;
    std::vector<MenuItem> children;
    bool IsPopup() const { return offset == -1 || offset == CmdSendMenu ||
                                  offset == CmdEncryptedCopyMenu ||
                                  offset == CmdDecryptedCopyMenu; }
};

// A path's kind for the menu: encrypted by its name alone, else a folder when lstat says so
// (a link is never followed), else a plain file (a missing path too).
enum class PathKind { Encrypted, Folder, Plain };
PathKind ClassifyPath(const CString& path);
SelectionKind ClassifySelection(const std::vector<CString>& paths);

// The command's name on the helper's command line: the identifier without "Cmd", lower
// case, words joined by '-' ("view-hint"); empty for an offset out of range.
CString CommandName(int offset);
// The offset of a command name, or nothing.
std::optional<int> CommandForName(const CString& name);
// The name of the desktop theme's icon shown beside a command's item (-1: the top popup);
// empty for an offset out of range.
CString MenuIconName(int offset);
// The operation mode the command opens, or nothing for popups and the small jobs.
std::optional<ShellMode> ModeForOffset(int offset);

class MenuModel {
public:
    // The four providers, in the order DropBox Business, DropBox, Google Drive, OneDrive.
    MenuModel();
    // Tests hand their own providers (same order); null entries are never found.
    explicit MenuModel(std::array<std::unique_ptr<CloudBase>, 4> providers);
    ~MenuModel();
    MenuModel(const MenuModel&) = delete;
    MenuModel& operator=(const MenuModel&) = delete;

    // The top popup for the selection; runs every provider's detection again. An empty
    // selection gets nothing.
    std::optional<MenuItem> Build(const std::vector<CString>& paths);
    // The menu of a kind of selection with the providers as last detected (or never).
    MenuItem BuildFor(SelectionKind kind, bool many) const;
    // Runs every provider's detection again.
    void DetectClouds();
    // The cloud folder of a copy command followed by '/', as last detected; empty for any
    // other offset or a provider never found.
    CString GetCloudTarget(int offset) const;

private:
    // Index into providers for a cloud offset, or -1.
    static int ProviderFor(int offset);
    void AppendCopyItems(MenuItem& popup, int folderOffset) const;

    std::array<std::unique_ptr<CloudBase>, 4> providers;
    std::array<bool, 4> found{};
};

}  // namespace Tresora::Explorer
