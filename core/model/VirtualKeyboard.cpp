/*
 * Finds the keyboard function through a replaceable finder or, when none is set, by loading the
 * dialog library; g_mutex guards the finder.
 */
#include "core/model/VirtualKeyboard.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/SuiteFolders.h"

namespace Tresora::UI {

namespace {

std::mutex g_mutex;

std::function<VirtualKeyboardFunction()>& Finder() {
    static std::function<VirtualKeyboardFunction()> finder;
    return finder;
}

VirtualKeyboardFunction LoadFromProgramFolder() {
    const Tresora::Platform::SuiteFolders suite = Tresora::Platform::OwnSuiteFolders();
    if (suite.libraries.empty()) return nullptr;
    const CString library = suite.libraries + "/" + kDialogLibraryName;
    // The handle is not kept: RTLD_NODELETE holds the code in memory, so the returned pointer
    // stays valid.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NODELETE);
    if (!handle) return nullptr;
    void* symbol = dlsym(handle, kVirtualKeyboardExport);
    if (!symbol) {
        dlclose(handle);
        return nullptr;
    }
    return reinterpret_cast<VirtualKeyboardFunction>(symbol);
}

}  // namespace

VirtualKeyboardFunction FindVirtualKeyboard() {
    std::function<VirtualKeyboardFunction()> finder;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied under the lock but called outside it, so a finder may itself call
        // SetVirtualKeyboardFinder without a deadlock.
        finder = Finder();
    }
    return finder ? finder() : LoadFromProgramFolder();
}

std::function<VirtualKeyboardFunction()> SetVirtualKeyboardFinder(
    std::function<VirtualKeyboardFunction()> finder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // After the swap the parameter holds the previous finder.
    std::swap(Finder(), finder);
    return finder;
}

}  // namespace Tresora::UI
