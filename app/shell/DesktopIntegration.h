#pragma once
// The program's place on the desktop: a shared-mime-info package naming the encrypted files
// (*.t2p) and the old project files (*.tvf), a desktop entry that opens such a file with this
// program, and the icons. Run from a build folder, the program writes them at each start into
// the user's data folder ($XDG_DATA_HOME); an install writes the same files into the prefix's
// share/ folder, where the package manager's triggers take them up. A file is written
// (atomically) only when its contents differ; the desktop's caches are rebuilt only after a
// change; the program becomes a type's default application only where the user has none.
#include <functional>
#include <vector>

#include "platform/CString.h"

namespace Tresora::Shell {

// The sizes at which the program's icon and its file types' icons are drawn, besides the
// drawing itself ("tresora2pro-16.png" ... among the shell's resources).
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

class DesktopIntegration {
public:
    // Runs a helper program: its exit code (-1 when it could not run), with its standard
    // output in output.
    using Runner = std::function<int(const std::vector<CString>& argv, CString& output)>;

    // dataHome: the user's data folder; program: the path that the entry starts.
    DesktopIntegration(CString dataHome, CString program, Runner runner = Runner());

    // Writes what differs, then runs the helpers. The files written (empty when nothing
    // changed); false when the entry could not be made (a program path that cannot be put
    // into an entry, or a folder that takes no file).
    bool Install(std::vector<CString>* written = nullptr);
    // Only writes what differs, as an install into a prefix does: no cache and no default
    // application is touched.
    bool WriteFiles(std::vector<CString>* written = nullptr);

    // The program part of the entry's Exec key (Platform::DesktopExecProgram). False for a
    // path with a control character, which no entry can carry.
    static bool QuoteExecArgument(const CString& path, CString& out);
    static CString EntryText(const CString& quotedProgram);
    static CString MimePackageText();

    static constexpr const char* kEntryName = "tresora2pro.desktop";
    static constexpr const char* kEncryptedType = "application/x-tresora-encrypted";
    static constexpr const char* kDocumentType = "application/x-tresora-document";

private:
    bool WriteIfDifferent(const CString& path, std::string_view contents, bool& changed);
    bool Write(std::vector<CString>* written, bool& mimeChanged, bool& entryChanged);

    CString m_dataHome;
    CString m_program;
    Runner m_runner;
};

}  // namespace Tresora::Shell
