#include "engine/window/first_run_graphics.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/console/console_log.h"
#include "engine/console/video_mode.h"
#include "engine/host/host.h"
#include "engine/host/host_user_files.h"
#include "shell/setting_keys.h"
#include "shell/settings_convert.h"
#include "shell/settings_file.h"

namespace kr::engine {

namespace {

// The detail level whose preset holds the cheap set's shadows (none): every
// Apply writes the preset of the level shown, so it has to be this one.
constexpr std::uint8_t kCheapDetailLevel = 0;

// The keys the first window chooses, besides the detail preset's own.
constexpr std::array<std::string_view, 11> kChosenKeys{
    "graphics.glass_jar",       "graphics.hdr",     "graphics.bloom",       "graphics.normal_maps",
    "graphics.normal_strength", "graphics.ssao",    "graphics.ao_strength", "graphics.shadows",
    "shapes.shadow_detail",     "video.anisotropy", "video.detail_level"};

template <typename Each>
void for_each_chosen_key(Each each) {
    for (const std::string_view key : kChosenKeys) {
        each(key);
    }
    for (const shell::SettingsBatchEntry& entry : detail_preset_entries(kCheapDetailLevel)) {
        each(std::string_view(entry.key));
    }
}

// Whether the user's settings.ron is there and holds none of the keys the
// first window chooses: written by a run that opened no window.
bool settings_file_leaves_graphics(const UserDataPart& user) {
    if (!user.dir) {
        return false;
    }
    shell::SettingsFile file(*user.dir / shell::kSettingsFileName);
    const Result<std::optional<shell::Settings>> loaded = file.load();
    if (!loaded || !*loaded) {
        return false;
    }
    const shell::Vars stored = shell::settings_to_vars(**loaded);
    bool any = false;
    for_each_chosen_key(
        [&](std::string_view key) { any = any || shell::has_setting(stored, key); });
    return !any;
}

}  // namespace

void write_render_settings(shell::Vars& vars, const render::RenderSettings& settings) {
    const render::GraphicsExtras& g = settings.graphics;
    shell::set_glass_jar(vars, g.glass_jar);
    shell::set_hdr(vars, g.hdr);
    shell::set_bloom(vars, g.bloom);
    shell::set_normal_maps(vars, g.normal_maps);
    shell::set_normal_strength(vars, g.normal_strength);
    shell::set_ssao(vars, g.ssao);
    shell::set_ao_strength(vars, g.ao_strength);
    shell::set_shadows(vars, g.shadows);
    shell::set_setting_f32(vars, "shapes.shadow_detail", settings.shadow_detail);
    // Read back as v x 15 + 1: 0 is 1, 1 is 16.
    const float anisotropy = settings.anisotropy <= 1 ? 0.0f
                             : settings.anisotropy >= 16
                                 ? 1.0f
                                 : static_cast<float>(settings.anisotropy - 1) / 15.0f;
    shell::set_setting_f32(vars, "video.anisotropy", anisotropy);
}

void choose_first_run_graphics(ConsolePart& console, UserDataPart& user,
                               const render::gpu::AdapterInfo& adapter) {
    if (!console.boot.settings_file_absent && !settings_file_leaves_graphics(user)) {
        return;
    }
    console.boot.settings_file_absent = false;
    if (!render::is_software_renderer(adapter)) {
        return;
    }
    shell::set_detail_level(user.vars, kCheapDetailLevel);
    write_render_settings(user.vars, render::cheap_render_settings());
    console_log(console.log, LogLevel::normal,
                "First start on " + adapter.name +
                    ", a software rasteriser: the graphics start with the cheap settings");
    save_settings(user, console.log);
}

void leave_graphics_to_first_window(shell::Vars& vars) {
    for_each_chosen_key([&](std::string_view key) { shell::remove_setting(vars, key); });
}

}  // namespace kr::engine
