/*
 * Carries the bind statements of an older script over into binding records. import_legacy_binds
 * cuts the script into lines and apply_line splits each into object, method and arguments.
 * apply_bind or apply_bind_cmd then translates device and command and hands the binding to
 * add_binding, or to unbind_key for an empty command. Statements take effect in script order, so a
 * later one for the same key and map replaces an earlier one. A line that cannot be applied is
 * collected and does not stop the rest.
 */
#include "gameplay/binds_import.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "assets/field_list.h"
#include "platform/ascii.h"
#include "platform/decimal_text.h"
#include "ron/reader.h"

namespace kr::gameplay {

namespace {

// The earlier game's command of each action, in value order; Unknown has none.
constexpr std::array<std::string_view, 42> kCommandNames = {
    "escapeFromGame",
    "moveleft",
    "moveright",
    "moveforward",
    "movebackward",
    "moveup",
    "movedown",
    "turnLeft",
    "turnRight",
    "panUp",
    "panDown",
    "yaw",
    "pitch",
    "mouseFire",
    "toggleFreeLook",
    "toggleFirstPerson",
    "toggleCamera",
    "toggleMessageHud",
    "teamMessageHud",
    "pageMessageHudUp",
    "pageMessageHudDown",
    "resizeMessageHud",
    "startRecordingDemo",
    "stopRecordingDemo",
    "dropCameraAtPlayer",
    "dropPlayerAtCamera",
    "sendSpawnCommand",
    "cycleDebugRenderMode",
    "toggleConsole",
    "toggleFullScreen",
    "toggleHelpGui",
    "toggleLogMode",
    "toggleScriptTrace",
    "doProfile",
    "cycleKRRenderMode",
    "cycleTank",
    "clientTogglePlayerAI",
    "krQuit2",
    "doScreenShot",
    "voteYes",
    "voteNo",
    "voteMenu",
};

// The numbered variants of a few commands, by their lower-cased name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kAliases = {{
    {"krquit", "krquit2"},
    {"moveleft2", "moveleft"},
    {"moveleft3", "moveleft"},
    {"moveright2", "moveright"},
    {"moveright3", "moveright"},
    {"moveforward2", "moveforward"},
    {"moveforward3", "moveforward"},
    {"movebackward2", "movebackward"},
    {"movebackward3", "movebackward"},
    {"movebackward4", "movebackward"},
    {"togglemessagehud2", "togglemessagehud"},
    {"togglemessagehud3", "togglemessagehud"},
    {"togglemessagehud4", "togglemessagehud"},
}};

// The arguments of a call: a double quote toggles quoting and is dropped, a
// backslash inside quotes takes the next character, a comma outside quotes
// ends an argument. Empty parentheses give no argument; "a," gives two.
std::vector<std::string> split_arguments(std::string_view text) {
    std::vector<std::string> args;
    std::string current;
    bool quoted = false;
    const auto end_argument = [&] {
        // Trimming happens after the quotes are dropped, so blanks at the ends of a quoted
        // argument are lost as well.
        args.emplace_back(ron::trim_white_space(current));
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted) {
            if (i + 1 < text.size()) {
                // Stepping past the escaped character here keeps an escaped quote from ending the
                // quoting. A backslash at the very end of the text is dropped.
                current += text[++i];
            }
        } else if (c == ',' && !quoted) {
            end_argument();
        } else {
            current += c;
        }
    }
    // An empty argument after a comma still counts: in bind(device, "q", "") the third one comes
    // out empty, which apply_bind takes as a request to unbind.
    if (!ron::trim_white_space(current).empty() || !args.empty()) {
        end_argument();
    }
    return args;
}

std::string map_name_of(std::string_view object) {
    // These two names get a fixed spelling whatever the script's letter case; other objects keep
    // theirs.
    for (const std::string_view known :
         {std::string_view("MoveMap"), std::string_view("GlobalActionMap")}) {
        if (equals_ignore_ascii_case(object, known)) {
            return std::string(known);
        }
    }
    return std::string(object);
}

// bind(device, key, [letters, values...,] command); false when not applied.
bool apply_bind(Binds& binds, const std::string& map_name, const std::vector<std::string>& args) {
    const std::optional<Device> device = legacy_device_from_name(args[0]);
    if (!device) {
        return false;
    }
    // Has to precede the command lookup, which finds no action for an empty name and would report
    // the line as not applied.
    if (args.back().empty()) {
        unbind_key(binds, map_name, *device, args[1]);
        return true;
    }
    const std::optional<BindAction> action = legacy_bind_action(args.back());
    if (!action) {
        return false;
    }
    Binding binding;
    binding.device = *device;
    binding.key = args[1];
    binding.action = *action;
    // With exactly three arguments the third is the command itself and there are no letters to
    // read.
    if (args.size() > 3) {
        // The values stand between the letters and the command.
        std::size_t next_value = 3;
        // For the six arguments device, key, "DS", "-2 2", "0.5", command, the values are args[3]
        // and args[4], and values_end is 5. The 'd' uses up args[3] and the 's' then reads 0.5
        // from args[4].
        const std::size_t values_end = args.size() - 1;
        const auto take_value = [&]() -> const std::string* {
            // Stopping at values_end keeps the command from being taken as a value when there are
            // more letters than values.
            return next_value < values_end ? &args[next_value++] : nullptr;
        };
        for (const char letter : args[2]) {
            switch (to_ascii_lower(letter)) {
                // The value is read only to step past it; without this the next 's' would get the
                // wrong one.
                case 'd':
                    (void)take_value();
                    break;
                case 'i':
                    binding.invert = true;
                    break;
                case 's':
                    if (const std::string* value = take_value()) {
                        binding.scale = static_cast<float>(platform::parse_number_lenient(*value));
                    } else {
                        // An 's' with no value left gives no scale, even if an earlier 's' had set
                        // one.
                        binding.scale.reset();
                    }
                    break;
                // Other letters are ignored and use up no value.
                default:
                    break;
            }
        }
    }
    add_binding(binds, map_name, std::move(binding));
    return true;
}

// bindCmd(device, key, command run on press, ...); false when not applied.
bool apply_bind_cmd(Binds& binds, const std::string& map_name,
                    const std::vector<std::string>& args) {
    const std::optional<Device> device = legacy_device_from_name(args[0]);
    if (!device) {
        return false;
    }
    // Only the command run on press is read; arguments after it have no effect. A text like
    // "voteYes();" loses its semicolon before script_call_name sees it.
    std::string_view command = ron::trim_white_space(args[2]);
    while (command.ends_with(';')) {
        command.remove_suffix(1);
    }
    command = script_call_name(ron::trim_white_space(command));
    const std::optional<BindAction> action = legacy_bind_action(command);
    if (!action) {
        return false;
    }
    Binding binding;
    binding.device = *device;
    binding.key = args[1];
    binding.action = *action;
    add_binding(binds, map_name, std::move(binding));
    return true;
}

// One trimmed, non-empty, non-comment line; false when not applied.
bool apply_line(Binds& binds, std::string_view line) {
    const std::size_t dot = line.find('.');
    if (dot == std::string_view::npos) {
        return false;
    }
    const std::string_view object = ron::trim_white_space(line.substr(0, dot));
    const std::string_view rest = line.substr(dot + 1);
    const std::size_t open = rest.find('(');
    if (open == std::string_view::npos) {
        return false;
    }
    const std::string method = to_ascii_lower(ron::trim_white_space(rest.substr(0, open)));
    // Searching from the end skips parentheses inside the arguments, such as those of a quoted
    // command. Whatever follows the last one is ignored.
    const std::size_t close = rest.rfind(')');
    // A closing parenthesis ahead of the opening one would make the length below wrap around.
    if (close == std::string_view::npos || close < open) {
        return false;
    }
    const std::vector<std::string> args = split_arguments(rest.substr(open + 1, close - open - 1));
    // Both handlers index the first three arguments without a check of their own and rely on this
    // one.
    if (args.size() < 3) {
        return false;
    }
    const std::string map_name = map_name_of(object);
    if (method == "bind") {
        return apply_bind(binds, map_name, args);
    }
    if (method == "bindcmd") {
        return apply_bind_cmd(binds, map_name, args);
    }
    return false;
}

}  // namespace

std::vector<std::string> import_legacy_binds(Binds& binds, std::string_view script) {
    std::vector<std::string> not_applied;
    std::size_t start = 0;
    // The comparison includes the end, so a script that ends in a line feed gets one more, empty
    // line, which is passed over below.
    while (start <= script.size()) {
        std::size_t end = script.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) {
            end = script.size();
        }
        std::string_view line = script.substr(start, end - start);
        if (!last && line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        line = ron::trim_white_space(line);
        // Blank and comment lines are not reported as failures. Others are reported in trimmed
        // form.
        if (!line.empty() && !line.starts_with("//") && !apply_line(binds, line)) {
            not_applied.emplace_back(line);
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return not_applied;
}

std::optional<BindAction> legacy_bind_action(std::string_view name) {
    // "moveLeft3" is folded to "moveleft3", the alias turns that into "moveleft", and its table
    // position 1 is BindAction::MoveLeft. The aliases are compared exactly, so the folding must
    // come first.
    std::string lower = to_ascii_lower(ron::trim_white_space(name));
    for (const auto& [alias, command] : kAliases) {
        if (lower == alias) {
            lower = command;
            break;
        }
    }
    // The position in the table is the enumeration value, so the table must keep the order of
    // BindAction without gaps.
    for (std::size_t i = 0; i < kCommandNames.size(); ++i) {
        if (equals_ignore_ascii_case(lower, kCommandNames[i])) {
            return static_cast<BindAction>(i);
        }
    }
    return std::nullopt;
}

void add_binding(Binds& binds, std::string_view map_name, Binding binding) {
    BindMap& map = find_or_add_bind_map(binds, map_name);
    // Removing first leaves one binding per device and key text, and a key bound again moves to
    // the end. Only spacing is evened out: "ctrl q" and "lcontrol q", or "Q" and "q", stay
    // separate bindings.
    remove_bindings_with_key(map.binds, binding.device, normalize_key_text(binding.key));
    map.binds.push_back(std::move(binding));
}

void unbind_key(Binds& binds, std::string_view map_name, Device device, std::string_view key) {
    // The map is created even if there was nothing to unbind.
    BindMap& map = find_or_add_bind_map(binds, map_name);
    remove_bindings_with_key(map.binds, device, normalize_key_text(key));
}

BindMap& find_or_add_bind_map(Binds& binds, std::string_view name) {
    for (BindMap& map : binds.maps) {
        if (equals_ignore_ascii_case(map.name, name)) {
            return map;
        }
    }
    // May move the stored maps, so a reference from an earlier call must not be used after this.
    binds.maps.emplace_back().name = std::string(name);
    return binds.maps.back();
}

void remove_bindings_with_key(std::vector<Binding>& bindings, Device device,
                              std::string_view normalized_key) {
    std::erase_if(bindings, [&](const Binding& b) {
        // Only the stored key is normalised here; the caller must pass its own already normalised,
        // or a key such as "shift  q" with two blanks would match nothing.
        return b.device == device && normalize_key_text(b.key) == normalized_key;
    });
}

std::string normalize_key_text(std::string_view text) {
    std::string out;
    assets::for_each_white_space_word(text, [&](std::string_view word) {
        if (!out.empty()) {
            out += ' ';
        }
        out += word;
    });
    return out;
}

}  // namespace kr::gameplay
