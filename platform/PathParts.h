#pragma once
// The pieces of a path: the folder holding it, its file name, the extension of that name and
// the name without it. Every part of the suite takes these pieces from here, so that a bare
// name, the root folder or a closing '/' mean the same thing everywhere:
//   path          FolderOf  FileNameOf  ExtensionOf  StemOf
//   "file.txt"    "."       "file.txt"  ".txt"       "file"
//   ""            "."       ""          ""           ""
//   "/"           "/"       ""          ""           ""
//   "/x"          "/"       "x"         ""           "x"
//   "a/b/"        "a/b"     ""          ""           ""
//   "a/.x"        "a"       ".x"        ""           ".x"
//   "a/x.tar.gz"  "a"       "x.tar.gz"  ".gz"        "x.tar"
// A path ending in '/' names a folder, not a file in it: its file name is empty, and callers
// that need a file refuse it. Slashes are the only separators; nothing is resolved on disk.
#include "platform/CString.h"

namespace Tresora::Platform {

// Everything before the last '/', without the slashes that close it; "." (the current folder)
// for a bare name and for "", "/" for a name in the root folder.
CString FolderOf(std::string_view path);
// Everything after the last '/'; the whole path when it has none.
CString FileNameOf(std::string_view path);
// The file name's extension with its dot, from the last '.'; "" when there is none. The dots
// that start a hidden file's name (".x", "..x") do not start an extension.
CString ExtensionOf(std::string_view path);
// The file name without its extension.
CString StemOf(std::string_view path);

}  // namespace Tresora::Platform
