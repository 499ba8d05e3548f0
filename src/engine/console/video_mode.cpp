/*
 * Turns the stored video settings into the frame's display state and writes them back when the
 * mode changes. init_video_mode reads the settings into FramePart, raises the pending flag and
 * then runs check_video_profile, which may rewrite a group of settings and apply a detail preset.
 * set_video_mode takes the other direction, changing the frame first and then storing the result
 * as text in the form init_video_mode reads. The batch helpers build the entries that the profile
 * and the presets hand to the settings in one call.
 */
#include "engine/console/video_mode.h"

#include <string>
#include <variant>

#include "engine/console/console_log.h"
#include "engine/host/frame_part.h"
#include "gameplay/script_text.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "shell/setting_text.h"

namespace kr::engine {
namespace {

// Must agree with the text "4" that check_video_profile stores as video.profile_version. If the
// two differed, the check would fail each time and the profile would be rewritten over the
// player's settings.
constexpr double kProfileVersion = 4;

// Each white-space separated piece of the text read as an integer.
std::vector<std::int32_t> read_integers(std::string_view text) {
    // Empty or all-space text gives an empty list, so callers test the size before they index.
    std::vector<std::int32_t> numbers;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_ascii_space(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !is_ascii_space(text[i])) {
            ++i;
        }
        // Trailing white space ends the outer loop with an empty piece, which is dropped here:
        // "800 600 " gives two numbers, not three.
        if (i > start) {
            numbers.push_back(gameplay::parse_int_text(text.substr(start, i - start)));
        }
    }
    return numbers;
}

}  // namespace

shell::SettingsBatchEntry batch_int(std::string_view key, std::int32_t value) {
    // The kind tells which member carries the value, so it has to match the member filled in.
    shell::SettingsBatchEntry entry;
    entry.kind = shell::kBatchKindInt;
    entry.number.as_int = value;
    entry.key = std::string(key);
    return entry;
}

shell::SettingsBatchEntry batch_float(std::string_view key, float value) {
    shell::SettingsBatchEntry entry;
    entry.kind = shell::kBatchKindFloat;
    entry.number.as_float = value;
    entry.key = std::string(key);
    return entry;
}

shell::SettingsBatchEntry batch_text(std::string_view key, std::string_view text) {
    shell::SettingsBatchEntry entry;
    entry.kind = shell::kBatchKindText;
    entry.key = std::string(key);
    entry.text = std::string(text);
    return entry;
}

void init_video_mode(FramePart& frame, shell::Vars& vars, ConsoleLog& log, std::string_view title) {
    frame.display.title = std::string(title);
    const std::vector<std::int32_t> numbers =
        read_integers(shell::get_setting_string(vars, "video.resolution"));
    // Both sizes must be positive before the cast to unsigned. Otherwise the window size and the
    // depth both keep what the frame already held.
    if (numbers.size() >= 2 && numbers[0] > 0 && numbers[1] > 0) {
        frame.display.window = DisplayMode{static_cast<std::uint32_t>(numbers[0]),
                                           static_cast<std::uint32_t>(numbers[1])};
        std::int32_t depth = 32;
        if (numbers.size() > 2) {
            // "1024 768" leaves the depth at 32; a third number below 17, zero and negatives
            // included, becomes 16, and 24 stays 24.
            depth = numbers[2] < 17 ? 16 : numbers[2];
        }
        frame.display.bit_depth = static_cast<std::uint32_t>(depth);
    }
    // Started with --windowed: a window whatever the settings say.
    frame.display.full_screen =
        !frame.display.windowed_start &&
        gameplay::parse_int_text(shell::get_setting_string(vars, "video.full_screen")) != 0;
    frame.video_mode_pending = true;
    // Opens the legacy dialog stack, whose operations return at once while HostDialogEffects reads
    // this flag as false.
    frame.video_initialised = true;
    console_log(log, LogLevel::normal,
                "Video mode " + std::to_string(frame.display.window.width) + "x" +
                    std::to_string(frame.display.window.height) + "x" +
                    std::to_string(frame.display.bit_depth) + " " +
                    (frame.display.full_screen ? "fullscreen" : "windowed") + " (OpenGL)");
    // Has to come before the play size is compared below, because a rewritten profile puts "800
    // 600 32" into video.sim_resolution and would undo the correction.
    check_video_profile(vars, log);
    // The Resolution row of Settings shows the play size and Apply asks the
    // window for it, so the play size is the one the window opens at: a
    // profile written afresh resets it to 800 x 600, and settings from an
    // earlier version may hold another size than the menus', and either way
    // Apply would resize a window the player never asked to change.
    const shell::SimResolution opened{frame.display.window.width, frame.display.window.height};
    if (shell::get_sim_resolution(vars) != opened) {
        shell::set_sim_resolution(vars, opened.width, opened.height);
    }
}

// Arguments out of range mean "keep": a width or height of zero or less leaves the size, and a
// depth under 16 leaves the depth. For full_screen, 0 is a window, 2 keeps the present state and
// any other value is full screen. With 0, 0, 0 and 2 the present mode is stored again and still
// marked pending.
void set_video_mode(FramePart& frame, shell::Vars& vars, std::int32_t width, std::int32_t height,
                    std::int32_t bits_per_pixel, std::uint8_t full_screen) {
    if (width > 0 && height > 0) {
        frame.display.window =
            DisplayMode{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    }
    // A low depth is ignored here rather than raised: 8 changes nothing, while init_video_mode
    // reads a stored 8 as 16.
    if (bits_per_pixel > 15) {
        frame.display.bit_depth = static_cast<std::uint32_t>(bits_per_pixel);
    }
    if (full_screen == 0) {
        frame.display.full_screen = false;
    } else if (full_screen != 2) {
        frame.display.full_screen = true;
    }
    frame.video_mode_pending = true;
    // Written from the frame, not from the arguments, so the kept values are stored too. The order
    // width, height, depth is the one init_video_mode expects, as in "1024 768 32".
    shell::set_setting_value(
        vars, "video.resolution",
        shell::SettingValue::Text{std::to_string(frame.display.window.width) + " " +
                                  std::to_string(frame.display.window.height) + " " +
                                  std::to_string(frame.display.bit_depth)});
    shell::set_setting_value(vars, "video.full_screen",
                             shell::SettingValue::Text{frame.display.full_screen ? "1" : "0"});
}

void check_video_profile(shell::Vars& vars, ConsoleLog& log) {
    console_log(log, LogLevel::normal, "Checking video card profiles...");
    // All three marks must match. A version that was never stored reads as 0 and so counts as out
    // of date.
    const bool current =
        get_setting_number(vars, "video.profile_version") == kProfileVersion &&
        equals_ignore_ascii_case(shell::get_setting_string(vars, "video.profiled_vendor"),
                                 kRendererMarker) &&
        equals_ignore_ascii_case(shell::get_setting_string(vars, "video.profiled_renderer"),
                                 kRendererMarker);
    if (current) {
        console_log(log, LogLevel::normal, "...up to date.");
        return;
    }
    console_log(log, LogLevel::normal, "Updating video card profile.");
    const shell::SettingsBatchEntry profile[] = {
        batch_int("interior.lock_arrays", 1),
        batch_int("shapes.fog_texture", 0),
        batch_int("shapes.skip_first_fog", 0),
        batch_int("opengl.disable_ext_compiled_vertex_array", 0),
        batch_int("opengl.disable_sub_image", 0),
        batch_int("opengl.no_env_color", 0),
        batch_int("opengl.disable_arb_texture_compression", 0),
        batch_int("opengl.no_draw_arrays_alpha", 0),
        batch_int("opengl.max_texture_dim", 512),
        batch_int("video.only16", 0),
        batch_int("video.safe_mode_on", 1),
        batch_int("video.clip_high", 0),
        batch_int("video.delete_context", 1),
        batch_text("video.sim_resolution", "800 600 32"),
        batch_int("video.detail_level", 2),
    };
    // Goes in before apply_detail_preset, which reads video.detail_level back. The level is 2 by
    // then, so the preset sets terrain.screen_error to 3 whatever level was chosen earlier.
    shell::set_settings_batch(vars, profile);
    apply_detail_preset(vars);
    // These are the values the check above compares, written after the profile and the preset so
    // that they vouch for settings already in place.
    const shell::SettingsBatchEntry marks[] = {
        batch_text("video.profile_version", "4"),
        batch_text("video.profiled_vendor", kRendererMarker),
        batch_text("video.profiled_renderer", kRendererMarker),
    };
    shell::set_settings_batch(vars, marks);
}

// Each level lists the same nine keys, so a change of level leaves nothing behind from the one
// before. A key added to one level needs a value in the other two.
std::vector<shell::SettingsBatchEntry> detail_preset_entries(int level) {
    switch (level) {
        case 2:
            return {
                batch_int("terrain.screen_error", 3),   batch_int("shapes.detail_adjust", 1),
                batch_int("shapes.skip_render_dls", 0), batch_float("shapes.shadow_detail", 0.5f),
                batch_int("opengl.mip_reduction", 0),   batch_int("opengl.sky_mip_reduction", 0),
                batch_int("particle.detail_adjust", 1), batch_int("terrain.use_small", 0),
                batch_int("terrain.tex_detail", 0)};
        // Differs from level 2 in four values: the screen error, the two detail adjustments and
        // terrain.use_small.
        case 1:
            return {batch_int("terrain.screen_error", 4),
                    batch_float("shapes.detail_adjust", 0.9f),
                    batch_int("shapes.skip_render_dls", 0),
                    batch_float("shapes.shadow_detail", 0.5f),
                    batch_int("opengl.mip_reduction", 0),
                    batch_int("opengl.sky_mip_reduction", 0),
                    batch_float("particle.detail_adjust", 0.8f),
                    batch_int("terrain.use_small", 1),
                    batch_int("terrain.tex_detail", 0)};
        case 0:
            return {batch_int("terrain.screen_error", 10),
                    batch_float("shapes.detail_adjust", 0.8f),
                    batch_int("shapes.skip_render_dls", 1),
                    batch_float("shapes.shadow_detail", 0.0f),
                    batch_int("opengl.mip_reduction", 1),
                    batch_int("opengl.sky_mip_reduction", 1),
                    batch_float("particle.detail_adjust", 0.6f),
                    batch_int("terrain.use_small", 1),
                    batch_int("terrain.tex_detail", 1)};
        default:
            // An unknown level gives no entries, so applying it would change nothing.
            return {};
    }
}

void apply_detail_preset(shell::Vars& vars) {
    const float level =
        platform::parse_f32_text(shell::get_setting_string(vars, "video.detail_level"));
    // The match is exact, which is sound because these small integers have exact float values. A
    // level such as 1.5 or 3 matches none and leaves the settings as they are.
    for (const int candidate : {2, 1, 0}) {
        if (level == static_cast<float>(candidate)) {
            shell::set_settings_batch(vars, detail_preset_entries(candidate));
            return;
        }
    }
}

// A missing key and a stored zero both give 0.0, so callers can't tell them apart.
double get_setting_number(const shell::Vars& vars, std::string_view key) {
    const shell::SettingValue* value = shell::find_setting_value(vars, key);
    if (value == nullptr) {
        return 0.0;
    }
    // Goes straight to double, since a float would round a large integer such as 16777217.
    if (const auto* i = std::get_if<shell::IntForm>(&value->v)) {
        return static_cast<double>(i->value);
    }
    if (const auto* f = std::get_if<shell::FloatForm>(&value->v)) {
        return static_cast<double>(f->value);
    }
    // The remaining forms, such as the version stored as text, go through the script conversion.
    return static_cast<double>(shell::script_value_as_f32(*value));
}

}  // namespace kr::engine
