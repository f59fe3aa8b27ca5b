#pragma once
// The pictures built into the main program (desktop icons; the windows' pictures are in
// app/shell/ui/ShellUiResources.h). An empty view for a name that is not there.
#include <string_view>

namespace Tresora::Shell {
std::string_view FindShellResource(std::string_view name);
}
