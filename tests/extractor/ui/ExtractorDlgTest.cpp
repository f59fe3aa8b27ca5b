// The Extractor wizard on a virtual display: one run through its buttons, its refusals, and a
// self-extracting file made from the built-in stub, run on its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <filesystem>

#include "core/sfx/SelfExtractor.h"
#include "core/progress/PumpWaitingMessages.h"
#include "core/ui/CDimEditCtrlLight.h"
#include "core/ui/GuiMessagePump.h"
#include "extractor/ExtractorPages.h"
#include "extractor/ExtractorStub.h"
#include "extractor/ui/CExtractorDlg.h"
#include "extractor/ui/CTextProgressCtrl.h"
#include "platform/Process.h"
#include "tests/extractor/ArchiveMaker.h"
#include "tests/support/ui/GuiTest.h"
#include "tests/support/TempDir.h"

using TestSupport::ClickButton;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Answers one message box, keeping its text.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    // The text goes to the caller's string through a pointer because OnInvoked is const, so the
    // string must outlive the click that opens the box.
    explicit ExpectMessage(wxString* message) : m_message(message) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        *m_message = box->GetMessage();
        // Ends the box as if OK had been pressed, without showing it.
        return wxID_OK;
    }

private:
    wxString* m_message;
};

class ExtractorDlgTest : public ::testing::Test {
protected:
    // Connects what the dialog needs from outside: the built-in stub for making archives, the pump
    // that handles window events during a run, and a folder opener that records the folder and
    // starts no file manager.
    void SetUp() override {
        InstallExtractorStub();
        Tresora::UI::InstallGuiMessagePump();
        CExtractorDlg::SetFolderOpener([this](const CString& f) { opened.push_back(f); });
    }
    // The hooks are global and the opener refers to this fixture, so they are taken back before it
    // goes away. Destroy only marks a top-level window for deletion, and the pending events then
    // carry that out.
    void TearDown() override {
        CExtractorDlg::SetFolderOpener(nullptr);
        Tresora::SetMessagePump({});
        CSelfExtractor::SetStubProvider(nullptr);
        if (dlg) dlg->Destroy();
        TestSupport::RunPendingEvents();
    }
    // Shown without a modal loop, so the test keeps control and can press buttons itself. The
    // result is read later from GetReturnCode.
    void Open(const std::string& archive) {
        dlg = new CExtractorDlg(nullptr, archive);
        dlg->Show();
        TestSupport::RunPendingEvents();
    }
    wxWindow* W(int id) { return dlg->FindWindow(id); }
    CDimEditCtrlLight* Edit(int id) { return dynamic_cast<CDimEditCtrlLight*>(W(id)); }
    // Presses the button and returns the text of the message box it opens. The test fails if no
    // box appears, so this also proves that the wizard objected or answered.
    wxString Message(int buttonId) {
        wxString message;
        wxTEST_DIALOG(ClickButton(W(buttonId)), ExpectMessage(&message));
        return message;
    }

    TempDir dir;
    CExtractorDlg* dlg = nullptr;
    std::vector<CString> opened;
};

// Walks all five pages in order, trying the refusals on the way. b.txt has another password, so
// the results page has one error to show.
TEST_F(ExtractorDlgTest, OneRunThroughTheButtons) {
    const std::string archive = dir / "files.run", dest = dir / "out";
    ASSERT_TRUE(ExtractorTest::MakeArchive(
        dir.path(), archive,
        {{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "other"}, {"c.txt", "charlie", "pw"}},
        "the hint"));
    fs::create_directory(dest);
    WriteFile(dir / "plain", "x");
    Open(archive);

    EXPECT_EQ(W(IdFileCount)->GetLabel(), "Number of encrypted files to extract: 3");
    EXPECT_EQ(dlg->GetTitle(), "Tresora 2 Professional");
    EXPECT_FALSE(W(IdPrevious)->IsEnabled());
    ClickButton(W(IdNext));
    ASSERT_EQ(dlg->GetPage(), PageDestination);
    EXPECT_TRUE(W(IdPrevious)->IsEnabled());

    // A plain file is no destination: the wizard says so and stays on the page, with the field
    // still open to correction.
    Edit(IdDestination)->SetValue(wxString::FromUTF8(dir / "plain"));
    EXPECT_EQ(Message(IdNext), kBadDestinationMessage);
    EXPECT_EQ(dlg->GetPage(), PageDestination);
    {
        // Answers the folder dialog in place of the user while it is in scope. The trailing slash
        // is deliberate input for the check after the run.
        TestSupport::ScopedFolderPicker picker(dest + "/");
        ClickButton(W(IdBrowse));
        ASSERT_EQ(picker.Calls().size(), 1u);
        EXPECT_EQ(picker.Calls()[0].title, "Select Extraction Directory.");
    }
    // Browse puts the chosen path into the field as it came. The slash disappears only with the
    // run, as the later check of the same field shows.
    EXPECT_EQ(Edit(IdDestination)->GetValue(), dest + "/");
    ClickButton(W(IdNext));
    ASSERT_EQ(dlg->GetPage(), PageOptions);
    EXPECT_TRUE(W(IdOverwrite)->IsShown());
    ClickButton(W(IdNext));
    ASSERT_EQ(dlg->GetPage(), PagePassword);
    EXPECT_EQ(dynamic_cast<wxButton*>(W(IdNext))->GetLabel(), "Extract");
    EXPECT_FALSE(Edit(IdPassword)->HasVirtualKeyboardButton());
    EXPECT_EQ(Message(IdHint), "the hint");
    // The empty password is caught before the run starts, so the page does not change and nothing
    // is extracted.
    EXPECT_EQ(Message(IdNext), kEmptyPasswordMessage);
    EXPECT_EQ(dlg->GetPage(), PagePassword);

    Edit(IdPassword)->SetValue("pw");
    // The whole run takes place inside this click, so the results can be checked as soon as it
    // returns.
    ClickButton(W(IdNext));
    ASSERT_EQ(dlg->GetPage(), PageResults);
    EXPECT_EQ(W(IdSummary)->GetLabel(),
              "3 files extracted successfully, 0 failed. \n2files decrypted successfully, 1 failed.");
    EXPECT_TRUE(W(IdWarningPicture)->IsShown());
    EXPECT_FALSE(W(IdTickPicture)->IsShown());
    EXPECT_FALSE(W(IdProgress)->IsShown());
    auto* list = dynamic_cast<wxListCtrl*>(W(IdErrorList));
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), dest + "/b.txt.t2p");
    EXPECT_EQ(list->GetItemText(0, 1), "Password incorrect ");
    EXPECT_EQ(Edit(IdDestination)->GetValue(), dest);

    ASSERT_TRUE(W(IdViewErrors)->IsShown());
    // The errors panel makes the window taller and must give back exactly that height when it is
    // closed again.
    const int height = dlg->GetSize().GetHeight();
    ClickButton(W(IdViewErrors));
    EXPECT_TRUE(dlg->IsErrorsPanelShown());
    EXPECT_TRUE(list->IsShownOnScreen());
    EXPECT_GT(dlg->GetSize().GetHeight(), height);
    ClickButton(W(IdViewErrors));
    EXPECT_EQ(dlg->GetSize().GetHeight(), height);

    EXPECT_EQ(dynamic_cast<wxButton*>(W(IdNext))->GetLabel(), "Finish");
    // On the last page Next ends the wizard: it hands the destination, without its slash, to the
    // folder opener and returns OK.
    ClickButton(W(IdNext));
    EXPECT_EQ(opened, std::vector<CString>{dest});
    EXPECT_EQ(dlg->GetReturnCode(), wxID_OK);
    EXPECT_EQ(ReadFile(dest + "/a.txt"), "alpha");
    EXPECT_EQ(ReadFile(dest + "/c.txt"), "charlie");
    // Two entries means that only a.txt and c.txt are there, so nothing of the failed b.txt was
    // left, encrypted or not.
    EXPECT_EQ(std::distance(fs::directory_iterator(dest), fs::directory_iterator()), 2);
}

// Cancel while files are extracted: the run stops after the entry in hand, leaves nothing
// half-done and the wizard ends. Next and Previous cannot be used meanwhile.
TEST_F(ExtractorDlgTest, CancelDuringARun) {
    const std::string archive = dir / "files.run", dest = dir / "out";
    ASSERT_TRUE(ExtractorTest::MakeArchive(
        dir.path(), archive,
        {{"a.txt", "alpha", "pw"}, {"b.txt", "bravo", "pw"}, {"c.txt", "charlie", "pw"}}, ""));
    fs::create_directory(dest);
    Open(archive);
    ClickButton(W(IdNext));
    Edit(IdDestination)->SetValue(wxString::FromUTF8(dest));
    ClickButton(W(IdNext));
    ClickButton(W(IdNext));
    Edit(IdPassword)->SetValue("pw");
    // These start as true, so the expectations fail if the queued call below never gets to run.
    bool nextEnabled = true, previousEnabled = true, inputEnabled = true;
    // Queued now, but run only when events are handled, which happens during the extraction that
    // the next click starts. That is how the test gets to press Cancel in the middle of a run that
    // does not return until it ends.
    dlg->CallAfter([&] {
        nextEnabled = W(IdNext)->IsEnabled();
        previousEnabled = W(IdPrevious)->IsEnabled();
        inputEnabled = W(IdPassword)->IsEnabled();
        ClickButton(W(IdCancel));
    });
    ClickButton(W(IdNext));
    EXPECT_FALSE(nextEnabled);
    EXPECT_FALSE(previousEnabled);
    EXPECT_FALSE(inputEnabled);
    // Cancel during a run also closes the wizard, with the cancel code, and does not lead to the
    // results page.
    EXPECT_EQ(dlg->GetReturnCode(), wxID_CANCEL);
    EXPECT_FALSE(dlg->IsShown());
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dest)) left.push_back(e.path().filename());
    // The last entry of the archive is extracted first. It was the one in hand, so it is finished
    // and kept, while b.txt and a.txt were never started.
    EXPECT_EQ(left, std::vector<std::string>{"c.txt"});
}

TEST_F(ExtractorDlgTest, AnArchiveWithoutFilesGoesNoFurther) {
    // A file without an archive, an archive of no entries and no hint, and one whose list of
    // files (five, in four bytes) does not fit the file.
    struct Case {
        // An archive ends in a four-byte count, a 256-byte hint field and the marker. The counts
        // with NUL bytes are built with an explicit length, because a plain literal would end at
        // its first NUL. The bytes 5, 0, 0, 0 read as five files, for which there are no records.
        std::string bytes;
        const char* hintMessage;
        const char* nextMessage = kNoFilesMessage;
    } cases[] = {
        {"not a self-extracting file", "No hint available"},
        {"STUB" + std::string(4 + 256, '\0') + "!TRESORA2!", kNoHintMessage},
        {"STUB" + std::string("\5\0\0\0", 4) + std::string(256, '\0') + "!TRESORA2!",
         kNoHintMessage, kDamagedListMessage},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "empty.run", c.bytes);
        Open(dir / "empty.run");
        EXPECT_EQ(W(IdFileCount)->GetLabel(), "Number of encrypted files to extract: 0");
        // The damaged list shows a count of 0 like the other two, so only this message tells the
        // user the difference.
        EXPECT_EQ(Message(IdNext), c.nextMessage);
        EXPECT_EQ(dlg->GetPage(), PageWelcome);
        EXPECT_EQ(Message(IdHint), c.hintMessage);
        ClickButton(W(IdCancel));
        EXPECT_EQ(dlg->GetReturnCode(), wxID_CANCEL);
        // The next case opens a dialog of its own. Clearing the pointer keeps TearDown from
        // destroying this one a second time.
        dlg->Destroy();
        dlg = nullptr;
    }
}

// Runs argv with the environment changed as given; its exit code and standard error.
std::pair<int, std::string> RunWithError(const std::vector<std::string>& argv,
                                         const std::vector<const char*>& unset) {
    std::string command;
    for (const char* v : unset) command += std::string("-u ") + v + " ";
    // The order of the redirections matters: standard error first goes where standard output was
    // leading, which is captured, and only then is standard output dropped. The program comes in
    // as $0 in quotes, so a path with spaces, as in my files.run, stays one word.
    std::vector<std::string> full = {"sh", "-c", "exec env " + command + "\"$0\" 2>&1 >/dev/null",
                                     argv[0]};
    std::string out;
    int code = Tresora::Platform::RunProcess(full, out);
    return {code, out};
}

// A self-extracting file from the built-in stub, alone in an empty folder.
TEST_F(ExtractorDlgTest, SelfExtractingFileRunsOnItsOwn) {
    // The archive's scratch files go to work, which leaves alone holding nothing but the finished
    // file.
    const std::string work = dir / "work", alone = dir / "alone";
    fs::create_directories(work);
    fs::create_directories(alone);
    const std::string sfx = alone + "/my files.run";
    ASSERT_TRUE(ExtractorTest::MakeArchive(work, sfx, {{"a.txt", "alpha", "pw"}}, ""));
    const std::string stub = ReadFile(EXTRACTOR_STUB_FILE);
    // Guards the next check, which an empty stub would pass whatever the archive holds.
    ASSERT_GT(stub.size(), 1000u);
    // The file must begin with the stub unchanged, as it is the stub that the system starts.
    EXPECT_EQ(ReadFile(sfx).substr(0, stub.size()), stub);

    // Its first stage needs the C library and nothing else of the system.
    std::string dynamic;
    ASSERT_EQ(Tresora::Platform::RunProcess({"readelf", "-d", EXTRACTOR_STUB_FILE}, dynamic), 0);
    for (size_t at = dynamic.find("Shared library: ["); at != std::string::npos;
         at = dynamic.find("Shared library: [", at + 1)) {
        // Shared library: [ has 17 characters, so start is the first letter of the name, which
        // runs up to the closing bracket. The sanitizer libraries are allowed for builds made with
        // them.
        const size_t start = at + 17;
        const std::string lib = dynamic.substr(start, dynamic.find(']', start) - start);
        EXPECT_TRUE(lib == "libc.so.6" || lib == "ld-linux-x86-64.so.2" || lib == "libgcc_s.so.1" ||
                    lib.rfind("libasan.so", 0) == 0 || lib.rfind("libubsan.so", 0) == 0 ||
                    lib == "libm.so.6")
            << lib;
    }
    // and it has no run path: nothing is ever looked for beside the saved file.
    EXPECT_EQ(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
    // The wizard it carries needs no other program of the suite and, of wx, only base and core.
    const std::string wizard = TRESORA_BINARY_DIR "/extractor/libTresoraExtractor.so";
    ASSERT_EQ(Tresora::Platform::RunProcess({"readelf", "-d", wizard}, dynamic), 0);
    // Searched in the whole output of readelf, so a name matches whatever version follows it.
    for (const char* unwanted : {"libPortico", "libcurl", "libsqlite3", "libminizip"})
        EXPECT_EQ(dynamic.find(unwanted), std::string::npos) << unwanted;
    for (size_t at = dynamic.find("libwx_"); at != std::string::npos;
         at = dynamic.find("libwx_", at + 1)) {
        const std::string lib = dynamic.substr(at, dynamic.find(']', at) - at);
        EXPECT_TRUE(lib.rfind("libwx_baseu-", 0) == 0 || lib.rfind("libwx_gtk3u_core-", 0) == 0)
            << lib;
    }

    // With both display variables removed the wizard cannot open, so the file must end with code 1
    // and one line that names it and says what is needed.
    auto [code, error] = RunWithError({sfx}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(code, 1);
    EXPECT_EQ(error, sfx + ": a graphical desktop is needed to extract these files; run it there.\n");

    // On the display its window opens.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Starting inside the folder means that a file written to the current folder would be
        // noticed by the count at the end.
        chdir(alone.c_str());
        execl(sfx.c_str(), sfx.c_str(), (char*)nullptr);
        // Reached only if execl failed. _exit leaves the child without running the exit handlers
        // it inherited from the test program.
        _exit(127);
    }
    // Asks the X server for its window tree until the title turns up, for at most 30 seconds. This
    // test opens no dialog of its own, so the title is not that of the fixture's window.
    bool shown = TestSupport::RunEventsUntil(
        [&] {
            std::string tree;
            Tresora::Platform::RunProcess({"xwininfo", "-root", "-tree"}, tree);
            return tree.find("\"Tresora 2 Professional\"") != std::string::npos;
        },
        std::chrono::seconds(30));
    // The window would wait for a user, so the process is ended and reaped before the folder is
    // counted.
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(shown);
    // Only the archive itself may be there: unpacking its libraries and starting up must leave
    // nothing beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(alone), fs::directory_iterator()), 1);
}

// The Extractor's progress bar shows its caption while it has one, else the percentage.
TEST(ExtractorProgressBar, CaptionInPlaceOfThePercentage) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bar");
    auto* bar = new CTextProgressCtrl(frame, wxID_ANY);
    bar->SetRange(0, 4);
    // Position 1 in a range of 0 to 4 is a quarter, hence 25%.
    bar->SetPos(1);
    EXPECT_EQ(bar->GetDisplayText(), "25%");
    bar->SetLabel("Copying");
    EXPECT_EQ(bar->GetLabel(), "Copying");
    EXPECT_EQ(bar->GetDisplayText(), "Copying");
    // An empty caption counts as none, so the percentage comes back without the position being set
    // again.
    bar->SetLabel("");
    EXPECT_EQ(bar->GetLabel(), "");
    EXPECT_EQ(bar->GetDisplayText(), "25%");
    frame->Destroy();
}

}  // namespace
