#pragma once
// One extraction of the wizard without any window: every entry of the archive is extracted
// into the destination and decrypted there with the password, the failures are listed, and
// the counters give the summary and its picture. The dialog shows the state through the
// listener, which also lets the waiting window messages through.
#include <atomic>
#include <functional>
#include <vector>

#include "platform/CString.h"

class CSelfExtractor;

enum class ExtractorPicture { None, Warning, Tick };

class ExtractionRun {
public:
    struct Row {
        CString path;
        CString result;
    };
    // Called when the progress label changes and after every entry.
    using Listener = std::function<void(const ExtractionRun&)>;

    // archivePath: the archive the reader reads again at the start of the run.
    ExtractionRun(CSelfExtractor& reader, CString archivePath);

    enum class Outcome {
        NoPassword,  // nothing done: kEmptyPasswordMessage
        Done,
        Cancelled,   // stopped after the entry in hand; what it left half-done is removed
    };
    // overwrite: a plain file of the same name is replaced; otherwise it stays and the entry
    // fails with "File already exists".
    Outcome Run(const CString& destination, const CString& password, bool overwrite,
                const Listener& listener = {});
    // Asks a run to stop after the entry in hand (any thread, or from the listener).
    void Cancel() { m_cancel = true; }
    bool IsRunning() const { return m_running; }

    const std::vector<Row>& Rows() const { return m_rows; }
    int Count() const { return m_count; }
    int Position() const { return m_position; }
    int Extracted() const { return m_extracted; }
    int ExtractFailed() const { return m_extractFailed; }
    int Decrypted() const { return m_decrypted; }
    int Failed() const { return m_failed; }
    // The progress label; empty while none is shown.
    const CString& Label() const { return m_label; }
    // The summary of the last run and its picture (None before any run).
    CString Summary() const;
    ExtractorPicture Picture() const;
    bool ShowsViewErrors() const { return Picture() == ExtractorPicture::Warning; }

    // The path as the progress label shows it: whole up to 40 characters, else "../" and its
    // last 40 characters.
    static CString ProgressLabel(const CString& path);

private:
    int PlaceEmptyFile(const CString& extracted, const CString& finalPath, bool overwrite);
    void Notify(const Listener& listener);

    CSelfExtractor& m_reader;
    CString m_archivePath;
    std::vector<Row> m_rows;
    CString m_label;
    int m_count = 0, m_position = 0;
    int m_extracted = 0, m_extractFailed = 0, m_decrypted = 0, m_failed = 0;
    bool m_damaged = false;  // the archive's list of files did not fit the file
    bool m_ran = false;
    bool m_running = false;
    std::atomic<bool> m_cancel{false};
};

inline constexpr char kEmptyPasswordMessage[] = "You must provide a valid password!";
inline constexpr char kExtractFailedText[] = "Failed to extract file";
inline constexpr char kDamagedArchiveText[] = "The list of files is damaged";
inline constexpr char kDamagedArchiveSummary[] =
    "This self-extracting file is damaged: no file was extracted. Click View Errors for more "
    "information.";
