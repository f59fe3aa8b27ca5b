#pragma once
// The file list as the library view drives it: a virtual list whose rows the view draws from
// its model on demand. The view changes rows only through SetItemCount.
#include <cstddef>
#include <vector>

namespace Tresora::UI {

class ListHost {
public:
    virtual ~ListHost() = default;

    virtual size_t RowCount() const = 0;
    // Sets the row count without scrolling the list.
    virtual void SetRowCount(size_t count) = 0;
    // The selected rows, ascending.
    virtual std::vector<long> SelectedRows() const = 0;
    virtual size_t SelectedRowCount() const = 0;
    // Clears the whole selection, then selects row (nothing when row is -1).
    virtual void SelectOnly(long row) = 0;
    // Stops (true) or resumes (false) redrawing; calls nest.
    virtual void FreezeRows(bool freeze) = 0;
    // Redraws the visible rows.
    virtual void RefreshRows() = 0;
    // The background picture shown over an empty list (0: none) and whether grid lines show.
    virtual void SetBackground(int picture, bool gridLines) = 0;
};

}  // namespace Tresora::UI
