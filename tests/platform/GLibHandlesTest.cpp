/*
 * Checks that the GLib handles release what they own when their scope ends. Weak pointers, which
 * GLib sets to null once an object's last reference goes, show from outside whether a reference
 * was given back.
 */
#include <gtest/gtest.h>

#include "platform/GLibHandles.h"

using namespace Tresora::Platform;

namespace {

// A new GObject watched by *watch, which GLib clears when its last reference goes.
GObject* Watched(GObject** watch) {
    *watch = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
    g_object_add_weak_pointer(*watch, reinterpret_cast<gpointer*>(watch));
    return *watch;
}

}  // namespace

TEST(GLibHandles, GiveBackWhatTheyHoldAndNothingElse) {
    GObject *single = nullptr, *first = nullptr, *second = nullptr, *borrowed = nullptr;
    {
        const GObjectPtr<GObject> held(Watched(&single));
        const GObjectListPtr owning(g_list_append(g_list_append(nullptr, Watched(&first)),
                                                  Watched(&second)));
        const GListPtr cells(g_list_append(nullptr, Watched(&borrowed)));
        ASSERT_TRUE(single && first && second && borrowed);
    }
    EXPECT_EQ(single, nullptr) << "an object handle gives its reference back";
    EXPECT_EQ(first, nullptr) << "an owning list gives back every item's reference";
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(borrowed, nullptr) << "a list of borrowed pointers leaves its items alone";
    // The test still owns this reference. Dropping it must clear the pointer, which also proves
    // that the weak pointer was working.
    g_object_unref(borrowed);
    EXPECT_EQ(borrowed, nullptr);

    // No loop runs this context, so the 60 second timer cannot fire during the test.
    GMainContext* context = g_main_context_new();
    guint id = 0;
    {
        const GSourcePtr source(g_timeout_source_new_seconds(60));
        id = g_source_attach(source.get(), context);
        ASSERT_NE(g_main_context_find_source_by_id(context, id), nullptr);
    }
    // An attached source is also referenced by its context, so dropping the handle's reference
    // alone would leave it findable here.
    EXPECT_EQ(g_main_context_find_source_by_id(context, id), nullptr)
        << "a source handle takes its source out of the context";
    g_main_context_unref(context);
}
