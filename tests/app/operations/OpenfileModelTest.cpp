#include <gtest/gtest.h>

#include "app/operations/OpenfileModel.h"
#include "platform/Secret.h"

using Tresora::Operations::OpenfileModel;

// The launcher's window without a window: a session needs a path and a password of more than
// one character each; it runs once, the window may not close meanwhile, it ends after it
// whatever the outcome, and the password is gone once it is over.
TEST(OpenfileModelTest, RunsOneSessionAndWipesThePassword) {
    struct Start { const char* path; const char* password; bool wanted; };
    for (const Start& s : {Start{"", "password", false}, Start{"a", "password", false},
                           Start{"/x/a.t2p", "p", false}, Start{"/x/a.t2p", "", false},
                           Start{"ab", "pw", true}, Start{"/x/a.t2p", " pw\n", true}})
        EXPECT_EQ(OpenfileModel::WantsSession(s.path, s.password), s.wanted) << s.path << s.password;

    for (bool outcome : {true, false}) {
        OpenfileModel model("/x/a.t2p", Tresora::Platform::Secret(" untrimmed pw\n"));
        EXPECT_TRUE(model.MayClose());
        int runs = 0;
        auto session = [&](const CString& path, Tresora::Platform::Secret password) {
            ++runs;
            EXPECT_EQ(path, "/x/a.t2p");
            EXPECT_EQ(password.View(), " untrimmed pw\n");
            EXPECT_TRUE(model.Busy());
            EXPECT_FALSE(model.MayClose());
            EXPECT_TRUE(model.PasswordWiped());
            return outcome;
        };
        EXPECT_TRUE(model.RunOnce(session));
        EXPECT_FALSE(model.RunOnce(session));
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(model.Ran());
        EXPECT_TRUE(model.MayClose());
        EXPECT_TRUE(model.PasswordWiped());
    }
}
