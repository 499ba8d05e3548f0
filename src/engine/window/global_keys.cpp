#include "engine/window/global_keys.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/window/key_names.h"
#include "gameplay/binds_load.h"
#include "import/builtin_files.h"
#include "platform/os_info.h"
#include "shell/user_dir.h"

namespace kr::engine {

GlobalKey global_map_key(gameplay::ActionMaps& maps, const KeyboardEvent& key,
                         const std::function<bool()>& takes_text) {
    // SDL reports no press for the keys already down when the window gains
    // focus; the flag keeps a window library that does from acting on them.
    if (key.synthetic && key.pressed) {
        return {};
    }
    const std::optional<std::string_view> name = key_name(key.key);
    if (!name) {
        return {};
    }
    const bool command_held = (maps.modifiers & (gameplay::kModControl | gameplay::kModAlt)) != 0;
    if (key.pressed && key.text && !key.text->empty() && !command_held && takes_text()) {
        return {};
    }
    const bool bound_down =
        !key.pressed && std::any_of(maps.held.begin(), maps.held.end(), [&](const auto& h) {
            return h.device == gameplay::Device::Keyboard && h.key_name == *name;
        });
    // The lookup also keeps the modifier mask for the alt, control and shift
    // keys.
    GlobalKey answer;
    answer.command =
        gameplay::apply_key_binding(maps, gameplay::lookup_map_names(maps, true, false),
                                    gameplay::KeyEvent{false, gameplay::Device::Keyboard,
                                                       key.pressed, 0.0f, std::string(*name)});
    answer.taken = answer.command.has_value() || bound_down;
    return answer;
}

SetupKeys new_setup_keys(const std::optional<std::filesystem::path>& user_dir, bool echo) {
    SetupKeys keys;
    // No file: the game's logs/console.log, which a re-import's screen
    // follows, stays as the game left it.
    keys.console = open_console_log(std::nullopt, echo);
    gameplay::create_action_map(keys.maps, "GlobalActionMap");
    std::optional<shell::UserDir> user_files;
    if (user_dir) {
        user_files.emplace(*user_dir);
    }
    gameplay::KeyBindsSources sources;
    sources.user_files = user_files ? &*user_files : nullptr;
    if (const import::BuiltinFile* defaults = import::find_builtin_file("data/binds.ron")) {
        sources.default_text = defaults->bytes;
    }
    const gameplay::KeyBindsLoadReport report = gameplay::load_key_binds(
        keys.maps, sources,
        gameplay::program_bind_conditions(std::string(platform::built_os_name())));
    for (const std::string& line : report.error_lines) {
        console_log(keys.console, LogLevel::error, line);
    }
    for (const std::string& notice : report.notices) {
        console_log(keys.console, LogLevel::warning, notice);
    }
    return keys;
}

}  // namespace kr::engine
