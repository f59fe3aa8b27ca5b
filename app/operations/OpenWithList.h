#pragma once
// The rows of the Open With list shown when no program is set for a document's type: the
// programs registered for the type, by name, and last "Other program..." for any program file.
#include <vector>

#include "app/operations/GioEditLauncher.h"

namespace Tresora::Operations {

class OpenWithList {
public:
    static constexpr const char* kOtherProgram = "Other program...";

    explicit OpenWithList(std::vector<ProgramEntry> programs);
    // The registered programs of a content type.
    static OpenWithList ForType(const CString& contentType);

    // The names of the rows; the last one is "Other program...".
    std::vector<CString> Rows() const;
    bool IsOtherProgram(int row) const { return row == int(m_programs.size()); }
    // The choice of a row: its program, or for "Other program..." the program file picked
    // (empty: none). A row out of range chooses nothing.
    ProgramChoice Choose(int row, const CString& pickedProgram = CString()) const;

private:
    std::vector<ProgramEntry> m_programs;
};

}  // namespace Tresora::Operations
