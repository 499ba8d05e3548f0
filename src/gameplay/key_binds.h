#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The client's key bindings as plain data: named maps of bindings, each tying
// one input of one device to one action under a condition. The names below
// are the ones the bindings files use.
namespace kr::gameplay {

enum class BindAction : std::uint8_t {
    EscapeFromGame = 0,
    MoveLeft = 1,
    MoveRight = 2,
    MoveForward = 3,
    MoveBackward = 4,
    MoveUp = 5,
    MoveDown = 6,
    TurnLeft = 7,
    TurnRight = 8,
    PanUp = 9,
    PanDown = 10,
    Yaw = 11,
    Pitch = 12,
    Fire = 13,
    ToggleFreeLook = 14,
    ToggleFirstPerson = 15,
    ToggleCamera = 16,
    Chat = 17,
    TeamChat = 18,
    PageMessagesUp = 19,
    PageMessagesDown = 20,
    ResizeMessages = 21,
    StartDemoRecording = 22,
    StopDemoRecording = 23,
    DropCameraAtPlayer = 24,
    DropPlayerAtCamera = 25,
    Spawn = 26,
    CycleDebugRenderMode = 27,
    ToggleConsole = 28,
    ToggleFullScreen = 29,
    ToggleHelp = 30,
    ToggleLogMode = 31,
    ToggleScriptTrace = 32,
    DoProfile = 33,
    CycleRenderMode = 34,
    CycleTank = 35,
    TogglePlayerAi = 36,
    Quit = 37,
    Screenshot = 38,
    VoteYes = 39,
    VoteNo = 40,
    VoteMenu = 41,
    Unknown = 42,
};
inline constexpr std::size_t kBindActionCount = 43;

enum class Device : std::uint8_t { Keyboard = 0, Mouse = 1 };
inline constexpr std::size_t kDeviceCount = 2;

enum class When : std::uint8_t { Always = 0, Debug = 1, DebugOrDemo = 2, Mac = 3, NotMac = 4 };
inline constexpr std::size_t kWhenCount = 5;

struct Binding {
    Device device = Device::Keyboard;
    // A key name with its modifiers before it ("ctrl q"), a mouse button
    // ("button0") or a mouse axis ("xaxis").
    std::string key;
    BindAction action = BindAction::Unknown;
    When when = When::Always;
    // Absent acts as 1.0 where the input's value is used.
    std::optional<float> scale;
    bool invert = false;

    bool operator==(const Binding&) const = default;
};

struct BindMap {
    std::string name;
    std::vector<Binding> binds;

    bool operator==(const BindMap&) const = default;
};

struct Binds {
    std::vector<BindMap> maps;

    bool operator==(const Binds&) const = default;
};

// The names of the bindings files; empty for a value outside the enumeration.
std::string_view bind_action_name(BindAction action);
std::string_view device_name(Device device);
std::string_view when_name(When when);

// Every name of each enumeration, in value order.
const std::vector<std::string_view>& bind_action_names();
const std::vector<std::string_view>& device_names();
const std::vector<std::string_view>& when_names();

// Exact names. Any action name outside the table is Unknown: a file never
// fails over an action; devices and conditions have no such fallback.
BindAction bind_action_from_name(std::string_view name);
std::optional<Device> device_from_name(std::string_view name);
std::optional<When> when_from_name(std::string_view name);

// The device of a device name in the earlier game's script: a device word
// followed by a unit number (keyboard0, mouse0), the word in any ASCII case.
std::optional<Device> legacy_device_from_name(std::string_view name);

// The name of a call in the earlier game's script, from a statement already
// trimmed and stripped of its ";": "quit()" gives "quit", "toggleConsole(1)"
// gives "toggleConsole". A slice of the given text.
std::string_view script_call_name(std::string_view statement);

}  // namespace kr::gameplay
