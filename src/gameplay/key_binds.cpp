/*
 * Translates between enumeration values and the words of the bindings files, and reads device and
 * call names from the earlier script form. Each table lists its names so that the position is the
 * enumeration value, and the lookups in both directions share that one table. The two functions
 * for the earlier script use no table and work on the text itself.
 */
#include "gameplay/key_binds.h"

#include <cstddef>

#include "platform/ascii.h"

namespace kr::gameplay {

namespace {

template <typename E>
std::string_view name_in(const std::vector<std::string_view>& names, E value) {
    // The value is the index: Device 1 gives "Mouse", while a value past the end, such as 2, gives
    // an empty view instead of an out-of-range read.
    const auto index = static_cast<std::size_t>(value);
    return index < names.size() ? names[index] : std::string_view();
}

template <typename E>
std::optional<E> value_in(const std::vector<std::string_view>& names, std::string_view name) {
    // The comparison is case-sensitive, and the position of the match becomes the enumeration
    // value.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& bind_action_names() {
    // The order has to stay that of BindAction: TurnLeft is 7 and stands at index 7. A name
    // inserted in the middle without its enumerator shifts the meaning of those after it.
    static const std::vector<std::string_view> names = {
        "EscapeFromGame",
        "MoveLeft",
        "MoveRight",
        "MoveForward",
        "MoveBackward",
        "MoveUp",
        "MoveDown",
        "TurnLeft",
        "TurnRight",
        "PanUp",
        "PanDown",
        "Yaw",
        "Pitch",
        "Fire",
        "ToggleFreeLook",
        "ToggleFirstPerson",
        "ToggleCamera",
        "Chat",
        "TeamChat",
        "PageMessagesUp",
        "PageMessagesDown",
        "ResizeMessages",
        "StartDemoRecording",
        "StopDemoRecording",
        "DropCameraAtPlayer",
        "DropPlayerAtCamera",
        "Spawn",
        "CycleDebugRenderMode",
        "ToggleConsole",
        "ToggleFullScreen",
        "ToggleHelp",
        "ToggleLogMode",
        "ToggleScriptTrace",
        "DoProfile",
        "CycleRenderMode",
        "CycleTank",
        "TogglePlayerAi",
        "Quit",
        "Screenshot",
        "VoteYes",
        "VoteNo",
        "VoteMenu",
        "Unknown",
    };
    return names;
}

const std::vector<std::string_view>& device_names() {
    static const std::vector<std::string_view> names = {"Keyboard", "Mouse"};
    return names;
}

const std::vector<std::string_view>& when_names() {
    static const std::vector<std::string_view> names = {"Always", "Debug", "DebugOrDemo", "Mac",
                                                        "NotMac"};
    return names;
}

std::string_view bind_action_name(BindAction action) {
    return name_in(bind_action_names(), action);
}
std::string_view device_name(Device device) {
    return name_in(device_names(), device);
}
std::string_view when_name(When when) {
    return name_in(when_names(), when);
}

BindAction bind_action_from_name(std::string_view name) {
    return value_in<BindAction>(bind_action_names(), name).value_or(BindAction::Unknown);
}
std::optional<Device> device_from_name(std::string_view name) {
    return value_in<Device>(device_names(), name);
}
std::optional<When> when_from_name(std::string_view name) {
    return value_in<When>(when_names(), name);
}

std::optional<Device> legacy_device_from_name(std::string_view name) {
    // Removes the whole unit number, so "mouse12" becomes "mouse". A word without a number passes
    // too; a name of digits alone ends up empty and is refused below.
    while (!name.empty() && is_ascii_digit(name.back())) {
        name.remove_suffix(1);
    }
    if (name.empty()) {
        return std::nullopt;
    }
    const std::string word = to_ascii_lower(name);
    if (word == "keyboard") {
        return Device::Keyboard;
    }
    if (word == "mouse") {
        return Device::Mouse;
    }
    return std::nullopt;
}

std::string_view script_call_name(std::string_view statement) {
    // "quit()" has 6 characters and keeps the first 4.
    if (statement.size() >= 2 && statement.ends_with("()")) {
        return statement.substr(0, statement.size() - 2);
    }
    // Without a "(" find gives npos, and substr then keeps the whole statement.
    return statement.substr(0, statement.find('('));
}

}  // namespace kr::gameplay
