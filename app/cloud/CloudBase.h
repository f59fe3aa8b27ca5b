#pragma once
// One cloud-storage client that may be installed for the user: it finds the client's local
// sync folder from the client's own files, and knows the names the client keeps for itself.
#include <vector>

#include "platform/CString.h"

class CloudBase {
public:
    CloudBase() = default;
    virtual ~CloudBase() = default;
    CloudBase(const CloudBase&) = delete;
    CloudBase& operator=(const CloudBase&) = delete;

    // Looks for the client's folder; on success keeps it and returns true, else keeps the
    // previous folder. Found means a non-empty absolute path of an existing folder.
    virtual bool Detect() = 0;
    virtual CString GetFolder() const { return folder; }
    virtual CString GetGuid() const = 0;
    virtual CString GetName() const = 0;
    virtual int GetIcon() const = 0;
    virtual int GetHiddenFolderImage() const = 0;
    virtual int GetFolderImage() const = 0;
    // The provider's on/off setting, read afresh on every call.
    virtual bool IsEnabled() const = 0;

    bool IsExcludedFile(const CString& name) const;
    bool IsExcludedFolder(const CString& name) const;
    // True when a whole component of the path is one of the excluded folder names.
    bool PathHasExcludedFolder(const CString& path) const;

protected:
    // Keeps candidate as the folder when it is usable; the result of the detection.
    bool Accept(const CString& candidate);

    CString folder;
    std::vector<CString> excludedFolders;
    std::vector<CString> excludedFiles;
};
