/*
 * Writes the desktop entry, the MIME package and the icons below the data folder, then lets helper
 * programs take them up. WriteFiles and Install both go through Write, which builds the list of
 * files and hands each one to WriteIfDifferent. Two flags come back, one for MIME files and one
 * for the entry, and Install picks the cache helpers by them. The default applications come last,
 * since they name the entry that Write puts in place.
 */
#include "app/shell/DesktopIntegration.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/AtomicFile.h"
#include "platform/DesktopExec.h"
#include "platform/File.h"
#include "platform/PathParts.h"
#include "platform/Process.h"
#include "app/shell/ShellResources.h"

namespace Tresora::Shell {

namespace {

// False means that the file could not be opened, which the caller treats like different contents.
// An empty file still gives true and an empty string: inserting no characters only sets the fail
// bit of s.
bool ReadWhole(const CString& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

}  // namespace

DesktopIntegration::DesktopIntegration(CString dataHome, CString program, Runner runner)
    : m_dataHome(std::move(dataHome)), m_program(std::move(program)), m_runner(std::move(runner)) {
    // Tests the member, as the parameter has been moved from. With this fallback Install can call
    // m_runner even when the caller gave none.
    if (!m_runner)
        m_runner = [](const std::vector<CString>& argv, CString& output) {
            return Tresora::Platform::RunProcess(argv, output);
        };
}

bool DesktopIntegration::QuoteExecArgument(const CString& path, CString& out) {
    return Tresora::Platform::DesktopExecProgram(path, out);
}

// quotedProgram must come from QuoteExecArgument, as it goes into the Exec line unchanged. A
// launcher replaces %f by a single file path. Icon is looked up by name in the icon theme, so it
// has to match the icon name used in Write.
CString DesktopIntegration::EntryText(const CString& quotedProgram) {
    return CString("[Desktop Entry]\n"
                   "Type=Application\n"
                   "Name=Tresora 2 Professional\n"
                   "GenericName=File Encryption\n"
                   "Comment=Encrypt and decrypt your files and keep a library of them\n"
                   "Exec=") +
           quotedProgram +
           " %f\n"
           "Icon=tresora2pro\n"
           "Terminal=false\n"
           "Categories=Utility;\n"
           "MimeType=application/x-tresora-encrypted;application/x-tresora-document;\n";
}

// The type names must agree with MimeType in EntryText and with the constants that Install hands
// to xdg-mime; the icon names must agree with the files that Write puts under mimetypes.
CString DesktopIntegration::MimePackageText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-tresora-encrypted\">\n"
           "    <comment>Tresora encrypted file</comment>\n"
           "    <icon name=\"application-x-tresora-encrypted\"/>\n"
           "    <glob pattern=\"*.t2p\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-tresora-document\">\n"
           "    <comment>Tresora project file</comment>\n"
           "    <icon name=\"application-x-tresora-document\"/>\n"
           "    <glob pattern=\"*.tvf\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

// changed is set to true after a write and otherwise left as it was, so the caller passes it in as
// false.
bool DesktopIntegration::WriteIfDifferent(const CString& path, std::string_view contents,
                                          bool& changed) {
    std::string old;
    if (ReadWhole(path, old) && old == contents) return true;
    std::error_code ec;
    // Taking an error code keeps a folder that cannot be made from throwing a filesystem error,
    // which the handler below would not catch.
    std::filesystem::create_directories(Platform::FolderOf(path), ec);
    try {
        Tresora::Platform::WriteFileAtomically(path, contents.data(), contents.size(), 0644);
    } catch (const CFileException&) {
        return false;
    }
    changed = true;
    return true;
}

bool DesktopIntegration::WriteFiles(std::vector<CString>* written) {
    bool mimeChanged = false, entryChanged = false;
    return Write(written, mimeChanged, entryChanged);
}

bool DesktopIntegration::Write(std::vector<CString>* written, bool& mimeChanged,
                               bool& entryChanged) {
    CString quoted;
    // Tested before the first write, so a program path that fits no entry leaves the data folder
    // untouched.
    if (m_dataHome.empty() || !QuoteExecArgument(m_program, quoted)) return false;
    const CString mimeFolder = m_dataHome + "/mime";
    const CString appsFolder = m_dataHome + "/applications";
    struct Item {
        CString path;
        std::string contents;
        bool mime;
        bool entry;
    };
    // The two flags say which cache a change of the file makes stale; the program's own icon,
    // added below, sets neither.
    std::vector<Item> items = {
        {mimeFolder + "/packages/tresora2pro.xml", MimePackageText(), true, false},
        {appsFolder + "/" + kEntryName, EntryText(quoted), false, true},
    };
    // The program's icon and its file types' icons, at each size the theme looks for and as
    // the drawing that scales to any other.
    const struct {
        const char* name;
        const char* context;
        bool mime;
    } icons[] = {{"tresora2pro", "apps", false},
                 {"application-x-tresora-encrypted", "mimetypes", true},
                 {"application-x-tresora-document", "mimetypes", true}};
    const CString theme = m_dataHome + "/icons/hicolor/";
    for (const auto& icon : icons) {
        const CString name(icon.name);
        for (const int pixels : kIconSizes) {
            const CString size = std::to_string(pixels);
            // For the first icon at 16 pixels the path ends in
            // icons/hicolor/16x16/apps/tresora2pro.png and the resource is tresora2pro-16.png.
            items.push_back({theme + size + "x" + size + "/" + icon.context + "/" + name + ".png",
                             std::string(FindShellResource(name + "-" + size + ".png")),
                             icon.mime, false});
        }
        items.push_back({theme + "scalable/" + icon.context + "/" + name + ".svg",
                         std::string(FindShellResource(name + ".svg")), icon.mime, false});
    }
    bool ok = true;
    for (const Item& item : items) {
        bool changed = false;
        if (!WriteIfDifferent(item.path, item.contents, changed)) {
            // One failed file makes the result false but does not stop the rest, which are still
            // written and reported.
            ok = false;
            continue;
        }
        if (!changed) continue;
        if (written) written->push_back(item.path);
        mimeChanged |= item.mime;
        entryChanged |= item.entry;
    }
    return ok;
}

bool DesktopIntegration::Install(std::vector<CString>* written) {
    CString quoted;
    // Write makes the same test, but its false can also mean a single failed file. Testing here
    // ends the method before any helper runs when there can be no entry at all.
    if (m_dataHome.empty() || !QuoteExecArgument(m_program, quoted)) return false;
    bool mimeChanged = false, entryChanged = false;
    const bool ok = Write(written, mimeChanged, entryChanged);
    const CString mimeFolder = m_dataHome + "/mime";
    const CString appsFolder = m_dataHome + "/applications";
    CString output;
    // The helpers' exit codes are not looked at, so the result stays the one that Write gave.
    if (mimeChanged) m_runner({"update-mime-database", mimeFolder}, output);
    if (entryChanged) m_runner({"update-desktop-database", appsFolder}, output);
    for (const char* type : {kEncryptedType, kDocumentType}) {
        // Text left by an earlier helper must not count as an answer to this query.
        output.clear();
        // A failed query tells nothing about the user's choice, so the type is left alone.
        if (m_runner({"xdg-mime", "query", "default", type}, output) != 0) continue;
        // Any answer, even another program's entry, is the user's choice and stays.
        if (output.find_first_not_of(" \t\r\n") != CString::npos) continue;
        m_runner({"xdg-mime", "default", kEntryName, type}, output);
    }
    return ok;
}

}  // namespace Tresora::Shell
