/*
 * Shows the Windows shell's folder dialog through COM and gives back the folder picked as a file
 * system path. `choose_folder` sets up the thread's apartment, lets `show_dialog` do all the work
 * with shell objects, and closes the apartment afterwards. Cancelling and failing both end as an
 * empty result. On other systems the same function answers empty at once.
 */
#include "platform/folder_dialog.h"

#ifdef _WIN32
#include <string>

#include <objbase.h>
#include <shobjidl.h>
#include <windows.h>

#include "platform/utf8.h"
#endif

namespace kr::platform {

#ifdef _WIN32

namespace {

// Releases a COM interface when its holder ends.
template <class T>
struct Held {
    T* p = nullptr;
    Held() = default;
    // A copy would release the same interface twice.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() {
        if (p != nullptr) {
            p->Release();
        }
    }
};

std::optional<std::filesystem::path> show_dialog(
    std::string_view title, const std::optional<std::filesystem::path>& start) {
    Held<IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog.p)))) {
        return std::nullopt;
    }
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's default options are read first and added to, so they stay on beside the folder
    // picking.
    if (FAILED(dialog.p->GetOptions(&options)) ||
        FAILED(dialog.p->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                    FOS_PATHMUSTEXIST))) {
        return std::nullopt;
    }
    const std::wstring wide_title = wide_from_utf8(title);
    (void)dialog.p->SetTitle(wide_title.c_str());
    if (start) {
        // A start folder the shell cannot name leaves the dialog's own.
        Held<IShellItem> folder;
        if (SUCCEEDED(
                ::SHCreateItemFromParsingName(start->c_str(), nullptr, IID_PPV_ARGS(&folder.p)))) {
            (void)dialog.p->SetFolder(folder.p);
        }
    }
    // Cancelled, the dialog answers with an error code, as when it fails.
    if (FAILED(dialog.p->Show(nullptr))) {
        return std::nullopt;
    }
    Held<IShellItem> chosen;
    if (FAILED(dialog.p->GetResult(&chosen.p))) {
        return std::nullopt;
    }
    PWSTR name = nullptr;
    // The name comes in memory of COM's task allocator, so it is copied into the path before that
    // memory is freed.
    if (FAILED(chosen.p->GetDisplayName(SIGDN_FILESYSPATH, &name)) || name == nullptr) {
        return std::nullopt;
    }
    std::filesystem::path folder(name);
    ::CoTaskMemFree(name);
    return folder;
}

}  // namespace

std::optional<std::filesystem::path> choose_folder(
    std::string_view title, const std::optional<std::filesystem::path>& start) {
    // The dialog is a window of this thread: a single-threaded apartment,
    // as the shell's dialogs require.
    const HRESULT com =
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // An apartment already open in the same mode counts as success and still needs its matching
    // close; one open as multithreaded fails here and must not be closed.
    if (FAILED(com)) {
        return std::nullopt;
    }
    // A function of its own, so its interfaces are all released before the apartment closes.
    std::optional<std::filesystem::path> chosen = show_dialog(title, start);
    ::CoUninitialize();
    return chosen;
}

#else

std::optional<std::filesystem::path> choose_folder(std::string_view,
                                                   const std::optional<std::filesystem::path>&) {
    return std::nullopt;
}

#endif

}  // namespace kr::platform
