#include "TresoraExplorer/MenuModel.h"

#include <sys/stat.h>

#include <cctype>

#include "app/cloud/DropBox.h"
#include "app/cloud/DropBoxBusiness.h"
#include "app/cloud/GoogleDrive.h"
#include "app/cloud/OneDrive.h"
#include "core/engine/EncryptedFileUtils.h"

namespace Tresora::Explorer {

namespace {

constexpr const char* kIdentifiers[kCommandCount] = {
    "CmdEncrypt", "CmdDecrypt", "CmdSendMenu", "CmdEncryptedCopyMenu",
    "CmdEncryptedCopyFolder", "CmdEncryptedCopyDropbox", "CmdEncryptedCopyDropboxBusiness",
    "CmdEncryptedCopyGoogleDrive", "CmdEncryptedCopyOneDrive", "CmdDecryptedCopyMenu",
    "CmdDecryptedCopyFolder", "CmdDecryptedCopyDropbox", "CmdDecryptedCopyDropboxBusiness",
    "CmdDecryptedCopyGoogleDrive", "CmdDecryptedCopyOneDrive", "CmdChangePassword",
    "CmdViewHint", "CmdViewOriginalName", "CmdShred", "CmdSelfExtractor", "CmdZip", "CmdEmail",
    "CmdCheckUpdates", "CmdOptions",
};

// The texts of the cloud items, in menu order, with their offset after "Folder".
struct CloudItem {
    int step;
    const char* text;
};
constexpr CloudItem kCloudItems[] = {
    {1, "DropBox"}, {2, "DropBox Business"}, {3, "Google Drive"}, {4, "OneDrive"}};

MenuItem Item(int offset, const char* text) { return MenuItem{offset, text, {}}; }

const char* Counted(bool many, const char* one, const char* more) { return many ? more : one; }

}  // namespace

PathKind ClassifyPath(const CString& path) {
    if (Security::IsEncryptedFile(path, true)) return PathKind::Encrypted;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Plain;
}

SelectionKind ClassifySelection(const std::vector<CString>& paths) {
    bool allEncrypted = true, allPlain = true, allFolders = true;
    for (const CString& p : paths) {
        PathKind k = ClassifyPath(p);
        allEncrypted = allEncrypted && k == PathKind::Encrypted;
        allPlain = allPlain && k == PathKind::Plain;
        allFolders = allFolders && k == PathKind::Folder;
    }
    if (allEncrypted) return SelectionKind::Encrypted;
    if (allPlain) return SelectionKind::Plain;
    if (allFolders) return SelectionKind::Folders;
    return SelectionKind::Mixed;
}

CString MenuIconName(int offset) {
    switch (offset) {
    case -1:
    case CmdEncrypt:
    case CmdEncryptedCopyMenu: return "changes-prevent";
    case CmdDecrypt:
    case CmdDecryptedCopyMenu: return "changes-allow";
    case CmdSendMenu: return "document-send";
    case CmdEncryptedCopyFolder:
    case CmdDecryptedCopyFolder: return "folder";
    case CmdEncryptedCopyDropbox:
    case CmdEncryptedCopyDropboxBusiness:
    case CmdEncryptedCopyGoogleDrive:
    case CmdEncryptedCopyOneDrive:
    case CmdDecryptedCopyDropbox:
    case CmdDecryptedCopyDropboxBusiness:
    case CmdDecryptedCopyGoogleDrive:
    case CmdDecryptedCopyOneDrive: return "folder-remote";
    case CmdChangePassword: return "dialog-password";
    case CmdViewHint: return "dialog-information";
    case CmdViewOriginalName: return "document-properties";
    case CmdShred: return "edit-delete";
    case CmdSelfExtractor: return "application-x-executable";
    case CmdZip: return "package-x-generic";
    case CmdEmail: return "mail-send";
    case CmdCheckUpdates: return "system-software-update";
    case CmdOptions: return "preferences-system";
    default: return {};
    }
}

CString CommandName(int offset) {
    if (offset < 0 || offset >= kCommandCount) return {};
    CString name;
    for (const char* c = kIdentifiers[offset] + 3; *c; ++c) {
        if (std::isupper(static_cast<unsigned char>(*c))) {
            if (!name.empty()) name += '-';
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        } else {
            name += *c;
        }
    }
    return name;
}

std::optional<int> CommandForName(const CString& name) {
    for (int i = 0; i < kCommandCount; ++i)
        if (CommandName(i) == name) return i;
    return std::nullopt;
}

std::optional<ShellMode> ModeForOffset(int offset) {
    switch (offset) {
    case CmdEncrypt: return ShellEncrypt;
    case CmdDecrypt: return ShellDecrypt;
    case CmdEncryptedCopyFolder:
    case CmdEncryptedCopyDropbox:
    case CmdEncryptedCopyDropboxBusiness:
    case CmdEncryptedCopyGoogleDrive:
    case CmdEncryptedCopyOneDrive: return ShellEncryptedCopyTo;
    case CmdDecryptedCopyFolder:
    case CmdDecryptedCopyDropbox:
    case CmdDecryptedCopyDropboxBusiness:
    case CmdDecryptedCopyGoogleDrive:
    case CmdDecryptedCopyOneDrive: return ShellDecryptedCopyTo;
    case CmdChangePassword: return ShellChangePassword;
    case CmdShred: return ShellShred;
    case CmdSelfExtractor: return ShellSelfExtractor;
    case CmdZip: return ShellZip;
    case CmdEmail: return ShellEmail;
    default: return std::nullopt;
    }
}

MenuModel::MenuModel()
    : MenuModel({std::make_unique<DropBoxBusiness>(), std::make_unique<DropBox>(),
                 std::make_unique<GoogleDrive>(), std::make_unique<OneDrive>()}) {}

MenuModel::MenuModel(std::array<std::unique_ptr<CloudBase>, 4> p) : providers(std::move(p)) {}

MenuModel::~MenuModel() = default;

int MenuModel::ProviderFor(int offset) {
    switch (offset) {
    case CmdEncryptedCopyDropbox:
    case CmdDecryptedCopyDropbox: return 1;
    case CmdEncryptedCopyDropboxBusiness:
    case CmdDecryptedCopyDropboxBusiness: return 0;
    case CmdEncryptedCopyGoogleDrive:
    case CmdDecryptedCopyGoogleDrive: return 2;
    case CmdEncryptedCopyOneDrive:
    case CmdDecryptedCopyOneDrive: return 3;
    default: return -1;
    }
}

CString MenuModel::GetCloudTarget(int offset) const {
    int i = ProviderFor(offset);
    if (i < 0 || !providers[i]) return {};
    CString folder = providers[i]->GetFolder();
    if (folder.empty()) return {};
    return folder + "/";
}

void MenuModel::AppendCopyItems(MenuItem& popup, int folderOffset) const {
    popup.children.push_back(Item(folderOffset, "Folder"));
    for (const CloudItem& c : kCloudItems) {
        int offset = folderOffset + c.step;
        int i = ProviderFor(offset);
        if (found[i]) popup.children.push_back(Item(offset, c.text));
    }
}

void MenuModel::DetectClouds() {
    for (size_t i = 0; i < providers.size(); ++i)
        found[i] = providers[i] && providers[i]->Detect();
}

std::optional<MenuItem> MenuModel::Build(const std::vector<CString>& paths) {
    if (paths.empty()) return std::nullopt;
    DetectClouds();
    return BuildFor(ClassifySelection(paths), paths.size() > 1);
}

MenuItem MenuModel::BuildFor(SelectionKind kind, bool many) const {
    MenuItem top{-1, kMenuTitle, {}};
    auto& items = top.children;
    auto copyPopup = [&](int menuOffset, const char* text, int folderOffset) {
        MenuItem popup = Item(menuOffset, text);
        AppendCopyItems(popup, folderOffset);
        return popup;
    };
    auto tail = [&] {
        items.push_back(Item(CmdSelfExtractor, "Create self-extracting file"));
        items.push_back(Item(CmdZip, "Create Zip archive"));
        items.push_back(Item(CmdEmail, "Encrypted Email"));
    };

    switch (kind) {
    case SelectionKind::Encrypted:
        items.push_back(Item(CmdDecrypt, Counted(many, "Decrypt file", "Decrypt files")));
        items.push_back(copyPopup(CmdSendMenu, "Send decrypted copy to...", CmdDecryptedCopyFolder));
        items.push_back(Item(CmdChangePassword, "Change Password"));
        if (!many) {
            items.push_back(Item(CmdViewHint, "View password hint"));
            items.push_back(Item(CmdViewOriginalName, "View original filename"));
        }
        items.push_back(Item(CmdShred, Counted(many, "Shred file", "Shred files")));
        break;
    case SelectionKind::Plain:
        items.push_back(Item(CmdEncrypt, Counted(many, "Encrypt file", "Encrypt files")));
        items.push_back(copyPopup(CmdSendMenu, "Send encrypted copy to...", CmdEncryptedCopyFolder));
        items.push_back(Item(CmdShred, Counted(many, "Shred file", "Shred files")));
        tail();
        break;
    case SelectionKind::Folders:
    case SelectionKind::Mixed: {
        const bool folders = kind == SelectionKind::Folders;
        if (folders) {
            items.push_back(Item(CmdEncrypt, Counted(many, "Encrypt folder", "Encrypt folders")));
            items.push_back(Item(CmdDecrypt, Counted(many, "Decrypt folder", "Decrypt folders")));
        } else {
            items.push_back(Item(CmdEncrypt, "Encrypt files"));
            items.push_back(Item(CmdDecrypt, "Decrypt files"));
        }
        MenuItem send = Item(CmdSendMenu, folders ? "Send..." : "Send encrypted copy to...");
        send.children.push_back(copyPopup(CmdEncryptedCopyMenu, "Encrypted copy to...",
                                          CmdEncryptedCopyFolder));
        send.children.push_back(copyPopup(CmdDecryptedCopyMenu, "Decrypted copy to...",
                                          CmdDecryptedCopyFolder));
        items.push_back(std::move(send));
        items.push_back(Item(CmdChangePassword, "Change Password"));
        if (folders)
            items.push_back(Item(CmdShred, Counted(many, "Shred folder", "Shred folders")));
        else
            items.push_back(Item(CmdShred, "Shred items"));
        tail();
        break;
    }
    }
    items.push_back(Item(CmdCheckUpdates, "Check for updates"));
    items.push_back(Item(CmdOptions, "Options"));
    return top;
}

}  // namespace Tresora::Explorer
