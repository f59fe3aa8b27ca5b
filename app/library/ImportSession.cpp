/*
 * Runs one press of Import as a chain: read the project, sort its paths, match encrypted files to
 * the master password, re-key the rest with typed passwords, add what is ready and report. A path
 * that exists waits in m_filesToAdd or m_unmatched, and moves from the second to the first once it
 * opens with the master password. Failures are gathered with a reason and do not stop the other
 * files. The lists live on between presses, so a second press can go on with the files left over.
 * The master password is held only during a press and wiped on the way out.
 */
#include "app/library/ImportSession.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "app/library/ArchiveReader.h"
#include "app/library/LibraryFileIo.h"
#include "core/engine/EncryptedFileUtils.h"
#include "core/batch/BatchEngine.h"
#include "core/util/TresoraResult.h"
#include "platform/PathParts.h"
#include "platform/Prompt.h"
#include "platform/ScopeGuard.h"

namespace {

using Tresora::Platform::PromptAnswer;
using Tresora::Platform::PromptButtons;
using Tresora::Platform::PromptIcon;
using Tresora::Platform::ShowPrompt;

const char* const kTitle = "Tresora 2 Professional";
// A project file lists paths; anything this long is not one.
constexpr size_t kMaxProjectBytes = size_t{256} << 20;

CString Format(const char* pattern, size_t a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, static_cast<int>(a));
    return buf;
}

bool Exists(const CString& path) {
    struct stat st {};
    // An embedded NUL would cut the path short in lstat and test another file. A link counts as
    // existing even when its target is gone.
    return !path.empty() && path.find('\0') == CString::npos && ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool ReadProjectFile(const CString& path, std::vector<CString>& paths) {
    paths.clear();
    CString data;
    if (ReadWholeFile(path, kMaxProjectBytes, data) != 0) return true;
    ArchiveReader in(data.data(), data.size());
    int32_t count = 0;
    if (!in.ReadI32(count) || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        CString p;
        if (!in.ReadString(p)) {
            // A count of 3 with two strings behind it ends here, and the two paths already read
            // are dropped too, so a damaged project never yields part of its list.
            paths.clear();
            return false;
        }
        paths.push_back(std::move(p));
    }
    return true;
}

bool IsValidProjectPath(const CString& path) {
    if (path.empty()) return false;
    const CString name = Tresora::Platform::FileNameOf(path);
    return !name.empty() && name.find(".tvf") != CString::npos;
}

ImportSession::ImportSession(ImportHost& host, FolderTreeModel::FolderList folders,
                             bool singleSignOn)
    : m_host(host), m_folders(std::move(folders)), m_singleSignOn(singleSignOn) {}

ImportSession::~ImportSession() { WipeCredentials(); }

void ImportSession::WipeCredentials() {
    m_masterPassword.Clear();
    m_masterHint.Wipe();
}

// Fetches the password at most once per press: a later call finds it filled until the guard in
// Import wipes it. An empty answer counts as not available.
bool ImportSession::TakeMasterCredentials() {
    if (!m_masterPassword.empty()) return true;
    m_host.GetMasterCredentials(m_masterPassword, m_masterHint);
    if (!m_masterPassword.empty()) return true;
    WipeCredentials();
    ShowPrompt("The master password is not available, so encrypted files cannot be checked or "
               "changed. Log on again and then import the project.",
               kTitle, PromptIcon::Exclamation);
    return false;
}

void ImportSession::SetFailure(const CString& path, const CString& reason) {
    // Keeps one entry per path, so a file tried with three passwords counts as one failure in the
    // report.
    for (const auto& f : m_failures)
        if (f.first == path) return;
    m_failures.emplace_back(path, reason);
}

void ImportSession::ReadProject(const CString& projectPath) {
    m_remainingUnmatched = false;
    m_projectFiles.clear();
    m_filesToAdd.clear();
    m_unmatched.clear();
    m_added.clear();
    m_failures.clear();
    m_damaged = !ReadProjectFile(projectPath, m_projectFiles);
    for (const CString& p : m_projectFiles) {
        // Without single sign-on an encrypted file goes straight to the add list and m_unmatched
        // stays empty, so Import skips every password step.
        if (!Exists(p))
            m_failures.emplace_back(p, "File does not exist");
        else if (m_singleSignOn && Tresora::Security::IsEncryptedFile(p, true))
            m_unmatched.push_back(p);
        else
            m_filesToAdd.push_back(p);
    }
}

namespace {

// One password's pass over the files it may open: the engine re-keys them one by one on this
// thread, so that progress and waiting messages go on between two files.
class RekeyPass : public Tresora::Batch::BatchObserver {
public:
    RekeyPass(ImportHost& host, size_t files) : m_host(host), m_files(files) {}
    std::vector<std::optional<Tresora::Batch::ItemResult>> results;

    void ItemDone(const Tresora::Batch::ItemResult& r) override {
        // Results are stored by plan index, growing the vector as needed; a slot that was never
        // reported stays empty. Progress counts calls instead, whatever order they come in.
        if (results.size() <= r.index) results.resize(r.index + 1);
        results[r.index] = r;
        m_host.Progress(0, "Changing password...", ++m_done, m_files);
        m_host.Pump();
    }

private:
    ImportHost& m_host;
    size_t m_files;
    size_t m_done = 0;
};

}  // namespace

void ImportSession::ChangePasswords(const std::vector<Tresora::Platform::Secret>& passwords) {
    // Each password is tried only on the files that the earlier ones did not open. With 5 files, a
    // first password that opens 3 leaves 2 for the second, and the loop ends early once none are
    // left.
    for (const Tresora::Platform::Secret& old : passwords) {
        if (m_unmatched.empty()) break;
        m_host.Progress(0, "Changing password...", 0, m_unmatched.size());
        Tresora::Batch::BatchPlan plan;
        plan.operation = Tresora::Batch::Operation::Rekey;
        plan.files = m_unmatched;
        plan.oldPassword = old.Clone();
        plan.password = m_masterPassword.Clone();
        plan.hint = m_masterHint;
        plan.oneThread = true;
        RekeyPass pass(m_host, m_unmatched.size());
        Tresora::Batch::BatchEngine(plan, pass).Run();
        std::vector<CString> still;
        for (size_t k = 0; k < m_unmatched.size(); ++k) {
            const CString& path = m_unmatched[k];
            // A file with no result, because the vector is too short or its slot is empty, stays
            // unmatched and gets no reason.
            const auto& r = k < pass.results.size() ? pass.results[k] : std::nullopt;
            if (r && Tresora::Batch::IsDone(r->outcome)) {
                // The engine may name another output file, and then that one is the file to add. A
                // reason left by an earlier password is dropped, since the file now succeeds.
                m_filesToAdd.push_back(r->output.empty() ? path : r->output);
                m_failures.erase(std::remove_if(m_failures.begin(), m_failures.end(),
                                                [&](const auto& f) { return f.first == path; }),
                                 m_failures.end());
                continue;
            }
            // The file keeps its old ciphertext; the reason is the first one met.
            if (r && r->outcome != Tresora::Batch::Outcome::Cancelled)
                SetFailure(path, r->reason.empty()
                                     ? Tresora::Utils::CTresoraResult::getStringResult(r->code)
                                     : r->reason);
            still.push_back(path);
        }
        m_unmatched = std::move(still);
    }
    m_remainingUnmatched = !m_unmatched.empty();
}

ImportSession::Outcome ImportSession::Import(const CString& projectPath, int destinationIndex,
                                             const std::vector<Tresora::Platform::Secret>& passwords) {
    m_rows.clear();
    m_clearPasswords = false;
    // After FocusPasswords or StayOpen the lists are kept. Reading again would put files that the
    // master password opens back among the unmatched, and the check that moves them out runs only
    // once.
    if (m_reload) ReadProject(projectPath);

    if (!IsValidProjectPath(projectPath)) {
        ShowPrompt("Please select a valid Tresora 2 Professional project", kTitle,
                   PromptIcon::Exclamation);
        return Outcome::Invalid;
    }
    if (destinationIndex < 0 || size_t(destinationIndex) >= m_folders.size()) {
        ShowPrompt("Please choose a destination folder.", kTitle, PromptIcon::Exclamation);
        return Outcome::Invalid;
    }
    if (m_damaged) {
        ShowPrompt("The project file is damaged and cannot be read.", kTitle, PromptIcon::Error);
        return Outcome::Stopped;
    }
    // The key is taken now: the folder list cannot change while the dialog is open, and two
    // folders may share a label.
    const CString destinationKey = m_folders[size_t(destinationIndex)].first;

    // From here on every return wipes the password and hint, including the early ones for Stopped
    // and FocusPasswords.
    const Tresora::Platform::ScopeGuard wipe([this] { WipeCredentials(); });

    if (m_singleSignOn && !m_unmatched.empty() && !m_masterCheckDone) {
        if (!TakeMasterCredentials()) return Outcome::Stopped;
        m_host.Progress(1, "Checking project files...", 0, m_unmatched.size());
        std::vector<CString> opened;
        Tresora::Security::FilterFilesByPassword(m_masterPassword.Str(), m_unmatched, opened, nullptr);
        for (const CString& p : opened) {
            auto it = std::find(m_unmatched.begin(), m_unmatched.end(), p);
            if (it != m_unmatched.end()) {
                m_unmatched.erase(it);
                m_filesToAdd.push_back(p);
            }
        }
        m_masterCheckDone = true;
    }

    // Asks only when no password was typed. Yes leaves with the lists kept for the next press; No
    // is remembered in m_tryPasswords, so the question does not return and the files fail with "No
    // password entered".
    if (m_singleSignOn && !m_unmatched.empty() && passwords.empty() && m_tryPasswords) {
        const PromptAnswer a = ShowPrompt(
            Format("Your project file contains %d encrypted files that do not match your Master "
                   "password.\n\nWould you like to enter your project password(s) and try "
                   "again?\n\n*Selecting no will not add your encrypted files to your new project.",
                   m_unmatched.size()),
            kTitle, PromptIcon::Question, PromptButtons::YesNo);
        if (a == PromptAnswer::Yes) {
            m_reload = false;
            return Outcome::FocusPasswords;
        }
        m_tryPasswords = false;
    }

    if (!m_unmatched.empty()) {
        if (!m_tryPasswords && passwords.empty()) {
            for (const CString& p : m_unmatched) SetFailure(p, "No password entered");
        } else if (!passwords.empty()) {
            if (!TakeMasterCredentials()) return Outcome::Stopped;
            ChangePasswords(passwords);
        }
    }

    AddFilesToFolder(destinationKey);
    m_host.ShowFolder(destinationKey);

    return ReportImport();
}

void ImportSession::AddFilesToFolder(const CString& destinationKey) {
    m_host.Progress(0, "Importing...", 0, m_filesToAdd.size());
    std::vector<CString> keep;
    size_t done = 0;
    for (const CString& path : m_filesToAdd) {
        if (m_host.AddFileToFolder(path, destinationKey)) {
            auto it = std::find(m_projectFiles.begin(), m_projectFiles.end(), path);
            if (it != m_projectFiles.end()) m_projectFiles.erase(it);
            m_added.push_back(path);
        } else {
            // A refused file stays in m_filesToAdd, so a further try in the same session offers it
            // again.
            keep.push_back(path);
            SetFailure(path, "Failed to add to project");
        }
        m_host.Progress(0, "Importing...", ++done, m_filesToAdd.size());
        m_host.Pump();
    }
    m_filesToAdd = std::move(keep);
}

// With no failure a plain message closes the dialog. Otherwise the rows go to the summary, added
// files first: 3 added and 2 failed make five rows.
ImportSession::Outcome ImportSession::ReportImport() {
    for (const CString& p : m_added) m_rows.push_back({p, "OK", "-"});
    if (m_failures.empty()) {
        ShowPrompt(Format("%d files Successfully imported", m_added.size()), kTitle,
                   PromptIcon::Information);
        return Outcome::Close;
    }
    for (const auto& [path, reason] : m_failures) m_rows.push_back({path, "Error", reason});
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%d files were successfully added to your project. %d files failed to import.",
                  int(m_added.size()), int(m_failures.size()));
    m_host.ShowSummary(buf, m_rows);
    // m_remainingUnmatched is set only by ChangePasswords, so another password is offered just
    // when typed ones have been tried and some files are still closed.
    if (m_remainingUnmatched && m_tryPasswords && m_singleSignOn) {
        const PromptAnswer a = ShowPrompt(
            Format("Would you like to try another password for the remaining %d encrypted "
                   "files?\n\nSelecting no will not add these files to your project.",
                   m_unmatched.size()),
            kTitle, PromptIcon::Question, PromptButtons::YesNo);
        if (a == PromptAnswer::Yes) {
            // The next report covers the next try alone. m_unmatched and m_filesToAdd are kept, as
            // they are what that try works on.
            m_failures.clear();
            m_added.clear();
            m_clearPasswords = true;
            m_reload = false;
            return Outcome::StayOpen;
        }
    }
    return Outcome::Close;
}
