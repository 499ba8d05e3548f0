#pragma once

#include <optional>
#include <string>
#include <string_view>

// The native message box that tells the user why the program stopped, and
// the environment switch that keeps it away where nobody is there to close
// it (test runs, scripted starts).
namespace kr::platform {

// The switch: set to a non-empty value, no error dialog appears.
inline constexpr std::string_view kNoErrorDialogVariable = "KR_NO_ERROR_DIALOG";

// Whether the switch, with this value (none: not set), keeps the dialog
// away. An empty value does not: only a value someone wrote counts.
bool error_dialog_suppressed(const std::optional<std::string>& switch_value);

// Shows a modal message box with the title, the message, the error icon and
// one OK button, and waits until the user closes it; true when it was shown.
// Nothing is shown (false) when the process's environment holds the switch
// set, or where the system has no native box of its own: on Linux and
// macOS the standard-error line and the crash report are all there is.
bool show_error_dialog(std::string_view title, std::string_view message);

}  // namespace kr::platform
