#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The key-binding records as the action maps, the move input and the
// controls screen use them. The bindings file's reader and writer work on the
// same records.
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

enum class Device : std::uint8_t { Keyboard = 0, Mouse = 1 };

enum class When : std::uint8_t { Always = 0, Debug = 1, DebugOrDemo = 2, Mac = 3, NotMac = 4 };

struct Binding {
    Device device = Device::Keyboard;
    std::string key;
    BindAction action = BindAction::Unknown;
    When when = When::Always;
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

// The words of the text (runs of Unicode white space between them) joined
// with single blanks; letter case is kept.
std::string normalize_key_text(std::string_view text);

// The first map whose name equals `name` with ASCII letters folded, or a new
// empty map of that name appended to the end.
BindMap& find_or_add_bind_map(Binds& binds, std::string_view name);

}  // namespace kr::gameplay
