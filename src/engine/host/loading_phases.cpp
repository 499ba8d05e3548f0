/*
 * Small operations on what the player sees around a mission load: the status and bar, the first
 * view of the game, the wording of a rejection and the return to the shell's video mode. They keep
 * no state of their own; each changes the parts its caller passes in. The bar and its text change
 * together in set_loading_progress, which set_loading_status also goes through.
 */
#include "engine/host/loading_phases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/console/console_log.h"
#include "engine/console/legacy_gui.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/lending.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "shell/vars.h"

namespace kr::engine {

namespace {

constexpr std::string_view kTargetPracticeWelcome =
    "Welcome to target practice.\nIn target practice you can shoot at tanks and they won't shoot "
    "back.  If you want an easy target shoot a big tank: the little ones are much harder to hit "
    "because they run away.  Destroy 5 tanks in order to succeed.  You can press 'ESC' at any "
    "time to leave target practice.";
// Very small but not zero: at this scale 1000 seconds come to 0.01.
constexpr float kStandstillTimeScale = 0.00001f;
constexpr std::uint8_t kWelcomeDialogMode = 2;

struct Rejection {
    std::string_view code;
    std::string_view message;
};
constexpr std::string_view kIncompatibleProtocol =
    "Incompatible protocol version: Your game version is not compatible with this server.";
// Searched from the top, after rejection_message has dealt with CHR_PASSWORD. The count is part of
// the type: a row more than it says does not compile, and a row fewer leaves an empty entry that
// an empty code would match.
constexpr std::array<Rejection, 7> kRejections = {{
    {"CR_SERVERFULL", "This server is full."},
    {"CR_YOUAREBANNED", "You are not allowed to play on this server."},
    {"CR_INVALID_CONNECT_PACKET", "Internal Error: badly formed network packet"},
    {"CR_INVALID_PROTOCOL_VERSION", kIncompatibleProtocol},
    {"CHR_PROTOCOL", kIncompatibleProtocol},
    {"CHR_CLASSCRC",
     "Incompatible game classes: Your game version is not compatible with this "
     "server."},
    {"CHR_INVALID_CHALLENGE_PACKET", "Internal Error: Invalid server response packet"},
}};

// Text without a leading number counts as 0. The value stays in 64 bits until it is clamped, so
// 2147483648 becomes 2147483647 instead of wrapping to a negative number in the cast.
std::int32_t leading_int(std::string_view text) {
    const std::int64_t value = leading_integer(text, std::int64_t{1} << 31).value_or(0);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void start_target_practice(ConsoleLog& log, LegacyGuiPart& legacy, DialogEffects& effects,
                           const RulesPart& rules, std::optional<shell::SettingValue>& time_scale) {
    console_log(log, LogLevel::normal, "*** Initial Control Object");
    if (!play_gui_is_content(legacy)) {
        set_dialog_content(legacy, effects, LegacyGui::PlayGui);
    }
    // Reading the state stops the engine thread while it is lent, so this function must not be
    // reached from inside a rules call.
    if (!gameplay::flag_set(read_server_state(rules).target_practice)) {
        return;
    }
    if (legacy.front_end) {
        legacy.pending_dialog =
            PendingDialog{std::string(kTargetPracticeWelcome), kWelcomeDialogMode};
    }
    // Set with or without the front end; only the dialog depends on it.
    time_scale = shell::FloatForm{kStandstillTimeScale};
}

void set_loading_status(LoadingScreen& loading, std::string_view text) {
    set_loading_progress(loading, "0");
    loading.status_text = std::string(text);
}

void set_loading_progress(LoadingScreen& loading, std::string_view text) {
    // The check for NaN has to come first, because std::clamp passes NaN through.
    const double value = platform::parse_number_lenient(text);
    // A text that reads as no number ("nan") leaves the bar empty.
    loading.progress = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, 0.0, 1.0));
    // The text is not clamped: "1.5" gives a full bar that still reads "1.5".
    loading.progress_text = std::string(text);
}

std::string rejection_message(LoadingScreen& loading, std::string_view code) {
    if (equals_ignore_ascii_case(code, "CHR_PASSWORD")) {
        // Reading the flag clears it, so a second refusal with no password sent in between asks
        // for one. Other codes leave the flag as it is.
        return std::exchange(loading.password_sent, false) ? "That password is incorrect."
                                                           : "That server requires a password.";
    }
    for (const Rejection& rejection : kRejections) {
        if (equals_ignore_ascii_case(code, rejection.code)) {
            return std::string(rejection.message);
        }
    }
    return "Connection error.  Please try another server.  Error code: (" + std::string(code) + ")";
}

void switch_window_resolution(FramePart& frame, UserDataPart& user) {
    const std::string play = shell::get_setting_string(user.vars, "video.sim_resolution");
    const std::string shell_mode = shell::get_setting_string(user.vars, "video.shell_resolution");
    // The settings are compared as text, so a different spacing of the same numbers still counts
    // as a change of mode.
    if (equals_ignore_ascii_case(play, shell_mode)) {
        return;
    }
    const std::int32_t full =
        leading_int(shell::get_setting_string(user.vars, "video.full_screen"));
    // The setting's words are passed on in order: "800 600 32" gives 800, 600 and 32. The last
    // argument is 1 only for a nonzero video.full_screen, and a windowed start overrides that
    // setting.
    set_video_mode(frame, user.vars, leading_int(shell::nth_word(shell_mode, 0)),
                   leading_int(shell::nth_word(shell_mode, 1)),
                   leading_int(shell::nth_word(shell_mode, 2)),
                   full != 0 && !frame.display.windowed_start ? 1 : 0);
}

}  // namespace kr::engine
