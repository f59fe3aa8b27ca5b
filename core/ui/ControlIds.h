#pragma once
// Control ids of the suite's dialogs that lie at or above 32767 (above what wx accepts for
// a window id) and the ids they take instead. This is the one place they are remapped.
namespace Tresora::UI {

// The "&Random" button of the password dialogs.
inline constexpr int IDC_RANDOM = 14578;  // 34578
// The location field of the destination dialogs.
inline constexpr int IDC_LOCATION = 16014;  // 60144

}  // namespace Tresora::UI
