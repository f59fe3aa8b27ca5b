#pragma once
// The cloud folders the ribbon's send-to buttons offer: DropBox, DropBox Business, Google
// Drive and OneDrive, in the ribbon's order.
#include "platform/CString.h"

// The folder of the ribbon's provider (0 DropBox, 1 DropBox Business, 2 Google Drive,
// 3 OneDrive) when its client is found on this machine; empty otherwise and for another
// number.
CString RibbonCloudFolder(int ribbonProvider);
