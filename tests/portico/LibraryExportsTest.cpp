// What libPortico.so exports, read with nm: the dialog functions, class CDimEditCtrl and the
// keyboard's C function, and no other name of the suite (its copy of the core stays hidden).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>

namespace {

// Runs nm on the built library and checks the names it prints in both directions. DynamicSymbols
// turns the tool's output into a list of demangled names, which is empty when nothing could be
// read. The test stops on an empty list, because the search for hidden names would pass on it
// without having looked at anything. It then wants each expected name at the start of some export,
// and last searches the exports outside the dialog functions for words that belong to the suite's
// inner parts.
std::vector<std::string> DynamicSymbols() {
    // The -D option reads the dynamic symbol table, which is what other binaries link against, and
    // --defined-only leaves out what the library itself imports. The shell starts even when nm
    // fails, so a missing library shows as an empty list and not as a null pipe.
    const std::string command = std::string("nm -D --defined-only ") + TRESORA_BINARY_DIR +
                                "/bin/libPortico.so | c++filt";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> names;
    if (!pipe) return names;
    char line[4096];
    while (fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // "address type name"
        const size_t first = text.find(' ');
        const size_t second = first == std::string::npos ? first : text.find(' ', first + 1);
        // Cuts after the second blank and not the last, because demangled names have blanks of
        // their own: "0a10 V vtable for CDimEditCtrl" gives "vtable for CDimEditCtrl". A line with
        // fewer than two blanks is dropped.
        if (second != std::string::npos) names.push_back(text.substr(second + 1));
    }
    pclose(pipe);
    return names;
}

TEST(LibraryExports, OnlyTheDialogInterfaceIsExported) {
    const std::vector<std::string> names = DynamicSymbols();
    ASSERT_FALSE(names.empty()) << "nm found no symbols in libPortico.so";
    const char* expected[] = {
        "Tresora::UI::GetCredentials(Tresora::Security::CredentialCache*, int, int, ",
        "Tresora::UI::GetChangePasswordDetails(Tresora::UI::ePasswordChange, int, ",
        "Tresora::UI::GetKeyFromFile(wxWindow*, int, ",
        "CreateRandomPassword(wxWindow*, ",
        "Tresora::UI::GetEmail(int, bool, ",
        "Tresora::UI::GetEmail(Tresora::Security::CredentialCache*, int, bool, ",
        "Tresora::UI::GetSendTo(int, bool, ",
        "Tresora::UI::GetSendTo(Tresora::Security::CredentialCache*, int, bool, ",
        "Tresora::UI::GetSfx(int, bool, ",
        "Tresora::UI::GetSfx(Tresora::Security::CredentialCache*, int, bool, ",
        "Tresora::UI::GetZip(int, bool, ",
        "Tresora::UI::GetZip(Tresora::Security::CredentialCache*, int, bool, ",
        "ShowVirtualKeyboardAndGetResult",
        "CipherOptions(bool)",
        "CDimEditCtrl::Create(",
        "CDimEditCtrl::SetDimText(",
        "CDimEditCtrl::SetDimColor(unsigned long)",
        "CDimEditCtrl::SetDimOffset(char, char, char)",
        "CDimEditCtrl::SetShowDimControl(bool)",
        "CDimEditCtrl::ShowVirtualKeyboard(bool)",
        "CDimEditCtrl::SetFeedbackIndicator(CXGradientZoneBar*, wxWindow*)",
        "CDimEditCtrl::SetFeedbackIndicator2(",
        "CDimEditCtrl::~CDimEditCtrl()",
        "vtable for CDimEditCtrl",
    };
    for (const char* e : expected) {
        bool found = false;
        // With position 0, rfind matches only at the start of the name, so an entry that ends
        // inside a parameter list leaves the rest of the signature open.
        for (const std::string& n : names) found = found || n.rfind(e, 0) == 0;
        EXPECT_TRUE(found) << "not exported: " << e;
    }
    // Names of the suite other than the interface: the core's classes and functions.
    const char* hidden[] = {"CRegDWORD", "CRegString", "AES", "CredentialCache::", "sha2",
                            "RegistrySettings", "RatePassword", "CommonPassword",
                            "CDimEditCtrlLight", "CXGradientZoneBar::", "Tresora::Security::",
                            "Tresora::Platform", "Tresora::Utils", "CipherCredentials",
                            "KeyFileDlg", "VirtualKeyboardDlg", "PasswordGeneratorDlg",
                            "HelpLauncher", "CheckPasswordStrength", "SecureWipe"};
    for (const std::string& n : names) {
        const bool isInterface = n.rfind("Tresora::UI::Get", 0) == 0;
        // These functions take a Tresora::Security::CredentialCache*, so the search below would
        // report their own parameters as leaks.
        if (isInterface) continue;
        // The interface hands passwords over in the secret type, the one name of the suite
        // that its parameters may show.
        std::string shown = n;
        const std::string secretType = "Tresora::Platform::Secret&";
        // Each pass shortens the string, so the loop ends. "f(Tresora::Platform::Secret&, int)"
        // becomes "f(, int)".
        for (size_t at; (at = shown.find(secretType)) != std::string::npos;) shown.erase(at, secretType.size());
        // The search covers the whole signature, parameters included. That is why
        // "CXGradientZoneBar::" has its colons: SetFeedbackIndicator may take a pointer to that
        // class, but none of its members may be exported.
        for (const char* h : hidden) {
            EXPECT_EQ(shown.find(h), std::string::npos) << "exported: " << n;
        }
        // Catches a name from a namespace of the suite that the list above does not mention.
        EXPECT_EQ(shown.find("Tresora"), std::string::npos) << "exported: " << n;
    }
}

}  // namespace
