#include "platform/error_dialog.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/utf8.h"
#endif

#include "platform/user_dir.h"

namespace kr::platform {

bool error_dialog_suppressed(const std::optional<std::string>& switch_value) {
    return switch_value.has_value() && !switch_value->empty();
}

bool show_error_dialog(std::string_view title, std::string_view message) {
    if (error_dialog_suppressed(process_env(std::string(kNoErrorDialogVariable)))) {
        return false;
    }
#ifdef _WIN32
    // No owner window: the game's window may be gone or hung by now. Task
    // modal and in front, so that it is not lost behind a full-screen window
    // of ours that still stands.
    const std::wstring wide_title = wide_from_utf8(title);
    const std::wstring wide_message = wide_from_utf8(message);
    // Its answer is always OK and changes nothing.
    (void)MessageBoxW(nullptr, wide_message.c_str(), wide_title.c_str(),
                      MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    return true;
#else
    (void)title;
    (void)message;
    return false;
#endif
}

}  // namespace kr::platform
