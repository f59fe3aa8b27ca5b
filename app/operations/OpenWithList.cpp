/*
 * Turns the programs registered for a content type into rows, and a chosen row back into a
 * program. Both directions rest on the order of m_programs: row i is entry i, and the row just
 * past the last entry stands for a picked file.
 */
#include "app/operations/OpenWithList.h"

namespace Tresora::Operations {

OpenWithList::OpenWithList(std::vector<ProgramEntry> programs) : m_programs(std::move(programs)) {}

OpenWithList OpenWithList::ForType(const CString& contentType) {
    return OpenWithList(GioEditLauncher::ProgramsForType(contentType));
}

std::vector<CString> OpenWithList::Rows() const {
    std::vector<CString> rows;
    for (const ProgramEntry& p : m_programs) rows.push_back(p.name);
    rows.push_back(kOtherProgram);
    return rows;
}

ProgramChoice OpenWithList::Choose(int row, const CString& pickedProgram) const {
    ProgramChoice choice;
    // With three programs, rows 0 to 2 take a desktopId, row 3 takes pickedProgram, and -1 or 4
    // sets neither.
    if (row >= 0 && row < int(m_programs.size()))
        choice.desktopId = m_programs[size_t(row)].desktopId;
    else if (IsOtherProgram(row))
        choice.program = pickedProgram;
    return choice;
}

}  // namespace Tresora::Operations
