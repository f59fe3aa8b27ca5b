#pragma once
// The file manager's selection as its runs take it: each selected file, and each file, link and
// folder below a selected folder, as a work item with the name it is reached by.
#include <cstdint>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Batch {
struct BatchPlan;
}

namespace Tresora::Explorer {

// One entry of the work list: a file or folder and the name it takes inside an archive (and
// whose folders a copy's sub-folder is taken from).
struct WorkItem {
    CString path;
    CString name;
    bool folder = false;  // a folder of the selection's expansion: no item of the engine's
};

// The selection expanded: a selected folder's files, then its links and special files (items
// of their own, never followed), then its folders.
std::vector<WorkItem> ExpandedSelection(const std::vector<CString>& selection);

// The names of the work items, for the batch engine: a file of a selected folder is reached
// from that folder.
std::vector<CString> NamesOf(const std::vector<WorkItem>& work);

// The total size of the work items' files (folders count nothing).
uint64_t SelectionSize(const std::vector<WorkItem>& work);

// The work list as the engine's list (a folder is no item of its own: its files are); with
// copiesTo, plan gets each file's folder: copiesTo followed by the folders of its name.
std::vector<CString> EngineList(const std::vector<WorkItem>& work, Tresora::Batch::BatchPlan& plan,
                                const CString* copiesTo);

}  // namespace Tresora::Explorer
