/*
 * Stands in for the windows a password reset opens, so tests can run one without a display.
 * Passwords come from a queue and are judged by the real account-file check, while the other
 * answers come from fields set beforehand. Messages and questions land in one list, in the order
 * they came.
 */
#pragma once
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <string>

#include "app/accounts/ResetController.h"
#include "core/settings/RegistrySettings.h"

namespace AccountTest {

// Dialogs that answer from queues; what was shown is kept.
struct FakeDialogs : Tresora::Accounts::ResetDialogs {
    std::deque<std::string> logonPasswords;  // empty: the logon is cancelled
    bool firstUserOk = true;
    std::string newPassword = "new secret 1";
    std::string newHint;
    bool yes = true;
    int lingoOnFirstUser = -1;  // what the first-user window writes to "Lingo" (-1: nothing)
    std::vector<std::string> messages;

    bool RunLogon(const CString& folder, Tresora::Platform::Secret& password) override {
        // Each call uses up one password, right or wrong; VerifyAccountPassword answers 0 for a
        // match.
        if (logonPasswords.empty()) return false;
        password.Assign(logonPasswords.front());
        logonPasswords.pop_front();
        CString path = folder + "/T2PID0x1001.dat.t2p", hint;
        return Tresora::Accounts::VerifyAccountPassword(path, password.Str(), hint) == 0;
    }
    bool RunFirstUser(Tresora::Platform::Secret& password, CString& hint) override {
        // Written before the cancel test, so a cancelled window still leaves its language behind.
        if (lingoOnFirstUser >= 0) RegistrySettings::Instance().Lingo = (unsigned long)lingoOnFirstUser;
        if (!firstUserOk) return false;
        password.Assign(newPassword);
        hint = newHint;
        return true;
    }
    void ShowMessage(const CString& text) override { messages.push_back(text); }
    bool AskYesNo(const CString& text) override {
        messages.push_back(text);
        return yes;
    }
};

// Equal bytes with another inode or mtime still differ, which shows a file replaced by an
// identical one.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime = {};
    std::string bytes;
    bool operator==(const FileId& o) const {
        return dev == o.dev && ino == o.ino && mtime.tv_sec == o.mtime.tv_sec &&
               mtime.tv_nsec == o.mtime.tv_nsec && bytes == o.bytes;
    }
};

}  // namespace AccountTest
