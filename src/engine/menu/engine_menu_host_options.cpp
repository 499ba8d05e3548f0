/*
 * Backs the menu's options, mods, links, credits, images and sounds with the host's state. Options
 * travel as one record: load_options fills it from the settings and the display in force, and
 * apply_options writes it back, then applies and saves the result. Methods that touch the host
 * hold a Guard for their whole body, while web pages and folders are opened through the callbacks
 * in links_. A failed settings write is logged and also shown to the player as a pending dialog; a
 * link that will not open is only logged. Credits and images are kept in cache_ between calls.
 */
#include "engine/menu/engine_menu_host.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "assets/layout.h"
#include "engine/console/console_log.h"
#include "engine/host/host_mods.h"
#include "engine/host/host_user_files.h"
#include "engine/menu/menu_data.h"
#include "engine/menu/menu_rows.h"
#include "engine/menu/menu_settings.h"
#include "engine/menu/ui_images.h"
#include "gameplay/bind_actions.h"
#include "platform/ascii.h"
#include "platform/process.h"
#include "platform/text_replace.h"
#include "platform/version.h"
#include "shell/setting_keys.h"
#include "shell/settings_file.h"
#include "shell/vars.h"

namespace kr::engine {

using namespace menu_settings;

namespace {

namespace fs = std::filesystem;

// The window sizes offered besides the monitor's modes, where they fit on
// the desktop.
constexpr std::array<menu::DisplayMode, 11> kUsualWindowSizes{{
    {800, 600},
    {1024, 768},
    {1280, 720},
    {1280, 800},
    {1280, 1024},
    {1366, 768},
    {1440, 900},
    {1600, 900},
    {1680, 1050},
    {1920, 1080},
    {2560, 1440},
}};
// play_ui_sound uses the numeric value of menu::UiSound as the index, so the order here must
// follow that enum; moving an entry would make the menu play a different sound for the same event.
constexpr std::array<std::string_view, 7> kUiSoundProfiles{
    "AudioButtonOver", "AudioButtonDown", "SPCount1", "SPCount2",
    "SPBonus",         "SPSurvival",      "SPExtra",
};

}  // namespace

// --- Options

menu::OptionsRecord EngineMenuHost::load_options() {
    Guard g(*this);
    const shell::Vars& v = g.host.user.vars;
    menu::OptionsRecord o;
    // The size and mode in force, which differ from the settings' when the
    // window is full screen (the monitor's size whatever the play size) or
    // was started with --windowed; before any video mode, the settings'.
    const DisplayState& display = g.host.frame.display;
    const shell::SimResolution stored = shell::get_sim_resolution(v);
    const bool in_force = g.host.frame.video_initialised;
    // With 1280x720 stored on a 2560x1440 desktop, full screen reports 2560x1440, a window reports
    // the window's own size, and before video starts the stored 1280x720 is reported.
    const DisplayMode size = !in_force             ? DisplayMode{stored.width, stored.height}
                             : display.full_screen ? display.desktop
                                                   : display.window;
    o.width = size.width;
    o.height = size.height;
    shell::WindowMode mode = shell::get_window_mode(v);
    // A window in force wins over whatever mode is stored. In full screen only a stored Windowed
    // is replaced; a stored full-screen mode of another kind is kept, since the display state only
    // tells full screen from window.
    if (in_force && !display.full_screen) {
        mode = shell::WindowMode::Windowed;
    } else if (in_force && mode == shell::WindowMode::Windowed) {
        mode = shell::WindowMode::Fullscreen;
    }
    o.window_mode = static_cast<std::uint8_t>(mode);
    o.vsync = shell::get_vsync(v);
    o.detail_level = shell::get_detail_level(v);
    o.master_volume = shell::get_master_volume(v);
    o.music_volume = shell::get_music_volume(v);
    o.sound_volume = shell::get_sound_volume(v);
    o.mouse_sensitivity = shell::get_mouse_sensitivity(v);
    o.invert_mouse = shell::get_invert_mouse(v);
    o.reverse_steering = shell::get_reverse_steering(v);
    o.aim_mode = shell::get_aim_mode_option(v);
    o.glass_jar = shell::get_glass_jar(v);
    o.hdr = shell::get_hdr(v);
    o.bloom = shell::get_bloom(v);
    o.normal_maps = shell::get_normal_maps(v);
    o.normal_strength = shell::get_normal_strength(v);
    o.ssao = shell::get_ssao(v);
    o.show_fps = shell::get_show_fps(v);
    o.dynamic_lights = shell::get_dynamic_lights(v);
    o.dynamic_light_strength = shell::get_dynamic_light_strength(v);
    o.hud_scale = shell::get_hud_scale(v);
    o.ao_strength = shell::get_ao_strength(v);
    o.max_fps = shell::get_max_fps(v);
    o.shadows = shell::get_shadows(v);
    return o;
}

// Apart from the resolution case below, every field of the record reaches the settings. Callers
// should therefore start from a record made by load_options: a field left at its default would
// replace the player's own value.
void EngineMenuHost::apply_options(const menu::OptionsRecord& o) {
    Guard g(*this);
    shell::Vars& v = g.host.user.vars;
    // Full screen shows the monitor's size on the Resolution row; left
    // there, the row keeps the window size the player had for going back
    // to a window.
    const DisplayState& display = g.host.frame.display;
    // On a 1920x1080 desktop with 1280x720 stored, load_options shows 1920x1080 in full screen.
    // Applying that unchanged skips the write and 1280x720 survives, while picking any other size
    // stores it. Both dimensions have to match, and before video starts the size is always
    // written.
    const bool full_screen_size_kept = g.host.frame.video_initialised && display.full_screen &&
                                       o.width == display.desktop.width &&
                                       o.height == display.desktop.height;
    if (!full_screen_size_kept) {
        shell::set_sim_resolution(v, o.width, o.height);
    }
    // Values above 2 are brought down to 2 before the cast, so a record holding 7 is stored as
    // mode 2.
    shell::set_window_mode(
        v, static_cast<shell::WindowMode>(std::min<std::uint8_t>(o.window_mode, 2)));
    shell::set_vsync(v, o.vsync);
    shell::set_detail_level(v, o.detail_level);
    shell::set_master_volume(v, o.master_volume);
    shell::set_music_volume(v, o.music_volume);
    shell::set_sound_volume(v, o.sound_volume);
    shell::set_mouse_sensitivity(v, o.mouse_sensitivity);
    shell::set_invert_mouse(v, o.invert_mouse);
    shell::set_reverse_steering(v, o.reverse_steering);
    // The setter takes a yes or no, so every nonzero option counts as yes.
    shell::set_aim_mode(v, o.aim_mode != 0);
    shell::set_glass_jar(v, o.glass_jar);
    shell::set_hdr(v, o.hdr);
    shell::set_bloom(v, o.bloom);
    shell::set_normal_maps(v, o.normal_maps);
    shell::set_normal_strength(v, o.normal_strength);
    shell::set_ssao(v, o.ssao);
    shell::set_show_fps(v, o.show_fps);
    shell::set_dynamic_lights(v, o.dynamic_lights);
    // While dynamic lights are off the strength is written as zero, whatever the record carries.
    shell::set_dynamic_light_strength(v, o.dynamic_lights ? o.dynamic_light_strength : 0.0f);
    shell::set_hud_scale(v, o.hud_scale);
    shell::set_ao_strength(v, o.ao_strength);
    shell::set_max_fps(v, o.max_fps);
    shell::set_shadows(v, o.shadows);
    // This has to follow all the setters above so that it works on the complete set. When the
    // write fails, the new values stay in the settings in memory; the player is told through the
    // dialog, which replaces one already pending.
    if (Status saved =
            apply_audio_settings(g.host.frame, g.host.user, g.host.audio.get(), g.host.console.log);
        !saved) {
        const std::string file(shell::kSettingsFileName);
        console_log(g.host.console.log, LogLevel::error,
                    "saves: write " + file + ": " + saved.error());
        g.host.legacy.pending_dialog =
            PendingDialog{save_failure_message(file, saved.error()), kMenuNoticeMode};
    }
}

std::vector<menu::DisplayMode> EngineMenuHost::display_modes() {
    Guard g(*this);
    std::vector<menu::DisplayMode> modes;
    // The monitor's modes come first in the list, in the order the display reports them, and the
    // usual window sizes follow.
    for (const DisplayMode& mode : g.host.frame.display.full_screen_modes) {
        modes.push_back({mode.width, mode.height});
    }
    // A window can have any size: a monitor (or a virtual one) that lists
    // only its own mode still leaves the usual smaller windows to choose.
    const DisplayMode desktop = g.host.frame.display.desktop;
    for (const menu::DisplayMode& size : kUsualWindowSizes) {
        // Both sides must fit, and an exact match counts. A 1366x768 desktop keeps 800x600,
        // 1024x768, 1280x720 and 1366x768; 1280x800 is narrow enough but too tall.
        if (size.width <= desktop.width && size.height <= desktop.height) {
            modes.push_back(size);
        }
    }
    return modes;
}

menu::PixelSize EngineMenuHost::desktop_resolution() {
    Guard g(*this);
    return {g.host.frame.display.desktop.width, g.host.frame.display.desktop.height};
}

std::vector<menu::BindingRow> EngineMenuHost::bindable_actions() {
    Guard g(*this);
    std::vector<menu::BindingRow> rows;
    for (gameplay::BindableActionRow& row :
         gameplay::bindable_actions(g.host.console.action_maps)) {
        rows.push_back({std::move(row.label), std::move(row.keys)});
    }
    return rows;
}

std::optional<menu::GameDataInfo> EngineMenuHost::game_data_info() {
    Guard g(*this);
    // The result always holds a value here, although the return type allows for none.
    return menu::GameDataInfo{setting(g.host.user.vars, "game_data.source"),
                              setting(g.host.user.vars, "game_data.imported"),
                              g.host.data.asset_dir.string()};
}

// --- Mods

std::optional<menu::ModList> EngineMenuHost::mods() {
    Guard g(*this);
    menu::ModList view;
    // The entries combine the mods found for the user with the enabled setting, while the active
    // list below comes from the loaded asset index. set_enabled_mods changes only the setting, so
    // the two can differ after the player has made a new choice.
    view.entries = mod_rows(list_mods(g.host.user), enabled_mods(g.host.user.vars));
    for (const assets::ModRecord& mod : g.host.data.assets.mods) {
        view.active.push_back(mod.id);
    }
    // Without a user directory the folder stays empty.
    if (g.host.user.dir) {
        view.folder = (*g.host.user.dir / "mods").string();
    }
    return view;
}

void EngineMenuHost::set_enabled_mods(const std::vector<std::string>& names) {
    Guard g(*this);
    // The names go into a single setting, separated by tabs and in the order given. The list
    // replaces the previous one, so names left out are no longer enabled.
    shell::set_setting_string(g.host.user.vars, "mods.enabled", join_texts(names, "\t"));
    // The choice is written to disk at once. A failed write does not undo it in memory.
    if (Status saved = store_settings(g.host.user, g.host.console.log); !saved) {
        const std::string file(shell::kSettingsFileName);
        console_log(g.host.console.log, LogLevel::error,
                    "saves: write " + file + ": " + saved.error());
        g.host.legacy.pending_dialog =
            PendingDialog{save_failure_message(file, saved.error()), kMenuNoticeMode};
    }
}

void EngineMenuHost::open_mods_folder() {
    Guard g(*this);
    // The engine:: prefix is needed: inside the class the plain name finds this member, not the
    // free function. The lambda supplies the way to open a folder, so the free function needs no
    // access to links_.
    engine::open_mods_folder(g.host.user, g.host.console.log, [this](const fs::path& folder) {
        // Explorer takes a folder with the system's separators only.
        return links_.open_with(platform::kDesktopOpener,
                                assets::path_to_text(fs::path(folder).make_preferred()));
    });
}

std::optional<std::string> EngineMenuHost::newer_version() {
    // The callback may be unset and must not be called then; that case reads the same as having no
    // newer version. No Guard is needed because the host is not touched.
    if (!links_.newer_version) {
        return std::nullopt;
    }
    return links_.newer_version();
}

// Takes the log from its callers, which already hold a Guard, and opens none itself. The prefix
// tells in the console which feature asked, "update: " or "menu: ".
void EngineMenuHost::open_address(ConsoleLog& log, std::string_view address,
                                  std::string_view prefix) {
    // Only web pages of ours: an address that is not https:// is never
    // handed to the desktop, whatever named it.
    if (!kr::starts_with_ignore_ascii_case(address, "https://")) {
        console_log(log, LogLevel::warning,
                    std::string(prefix) + "not a web page address: " + std::string(address));
        return;
    }
    if (Status opened = links_.open_with(platform::kDesktopOpener, address); !opened) {
        console_log(log, LogLevel::warning, std::string(prefix) + opened.error());
    }
}

void EngineMenuHost::open_release_page() {
    Guard g(*this);
    // The built-in release page passes through the same scheme check as addresses handed in by the
    // menu.
    open_address(g.host.console.log, kReleasePageUrl, "update: ");
}

void EngineMenuHost::open_link(const std::string& address) {
    Guard g(*this);
    open_address(g.host.console.log, address, "menu: ");
}

std::string EngineMenuHost::credits_text() {
    Guard g(*this);
    // The file is read on the first request only. A missing file is cached as an empty text, so it
    // is not looked for again on later calls.
    if (!cache_.credits) {
        cache_.credits = read_credits_text(g.host.data.assets);
    }
    return *cache_.credits;
}

std::string EngineMenuHost::product_title() {
    return std::string(platform::kProductName) + " " + std::string(platform::kVersion);
}

menu::TextureHandle EngineMenuHost::ui_image(menu::Painter& painter, const menu::UiImageKey& key) {
    Guard g(*this);
    const assets::AssetIndex& assets = g.host.data.assets;
    // The image code gets its bytes through this reader and need not know the asset index. Passing
    // cache_.images in lets loaded images outlast the call.
    return engine::ui_image(
        cache_.images, painter,
        [&](std::string_view path) { return assets::read_asset_file(assets, path); }, key);
}

void EngineMenuHost::play_ui_sound(menu::UiSound sound) {
    Guard g(*this);
    const auto index = static_cast<std::size_t>(sound);
    // Without an audio system the menu stays silent. The bound keeps an enum value with no entry
    // in the table, 7 or more, from reading past its end.
    if (!g.host.audio || index >= kUiSoundProfiles.size()) {
        return;
    }
    // A profile that the audio system does not have is skipped without a message, so game data
    // lacking one of these sounds costs only that sound.
    if (g.host.audio->find_profile(kUiSoundProfiles[index])) {
        g.host.audio->play_profile(kUiSoundProfiles[index], std::nullopt);
    }
}

}  // namespace kr::engine
