#pragma once

// The test input script: with KR_TEST_INPUT=FILE the window's event loop
// replays the file's input into its own event queue, so it passes the same
// handling as a player's, and asks for marks (the frame written as a PNG
// with its painted texts). Without the variable nothing changes.
//
// One step a line; blank lines and lines starting with # are skipped. Words
// are separated by blanks; key names are SDL's scancode names in any letter
// case ("P", "Return", "Left Ctrl", "F1", "Keypad +").
//
//   key [shift+][ctrl+][alt+]KEY   press and release the key, the modifiers
//                                  held around it (in any order)
//   down KEY / up KEY              press or release one key
//   text STRING                    type the text (everything after "text ")
//   move X Y                       put the cursor at (X, Y) in the window
//   motion DX DY                   move the mouse by (DX, DY) counts
//   button left|right|middle down|up
//   wheel N                        turn the wheel by N lines (up is positive)
//   wait N frames                  go on once N more frames were drawn
//   wait N ms                      go on N milliseconds of real time later
//   wait N ticks                   go on once the game has stepped N more
//                                  times (32 ms of the game's own time each,
//                                  however long the frames took)
//   wait file PATH                 go on once the file exists (next to the
//                                  script unless PATH is absolute): the
//                                  test running the window says when
//   focus lost / focus gained      the window loses or gains the focus
//   mark NAME                      the next frame drawn is also written as
//                                  NAME.png and NAME.txt, next to the script
//                                  unless NAME is an absolute path; the
//                                  script goes on after that frame
//   close                          ask the window to close
//   freeze                         hold the window's thread for good, as a
//                                  driver that never returns would, once
//                                  "test input: freezing the window" is on
//                                  standard error
//
// A key press carries no text: typing goes through `text`. A line that does
// not read stops the script there: the steps before it run, then its error
// ("line N: ...") is reported once.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/window/window_system.h"

namespace kr::engine {

struct ScriptKeyPress {
    KeyCode key = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool operator==(const ScriptKeyPress&) const = default;
};
struct ScriptKeyDown {
    KeyCode key = 0;
    bool operator==(const ScriptKeyDown&) const = default;
};
struct ScriptKeyUp {
    KeyCode key = 0;
    bool operator==(const ScriptKeyUp&) const = default;
};
struct ScriptText {
    std::string text;
    bool operator==(const ScriptText&) const = default;
};
struct ScriptMove {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const ScriptMove&) const = default;
};
struct ScriptMotion {
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    bool operator==(const ScriptMotion&) const = default;
};
struct ScriptButton {
    MouseButtonKind button = MouseButtonKind::Left;
    bool pressed = false;
    bool operator==(const ScriptButton&) const = default;
};
struct ScriptWheel {
    float lines = 0.0f;
    bool operator==(const ScriptWheel&) const = default;
};
struct ScriptWaitFrames {
    std::uint32_t frames = 0;
    bool operator==(const ScriptWaitFrames&) const = default;
};
struct ScriptWaitMs {
    std::uint32_t ms = 0;
    bool operator==(const ScriptWaitMs&) const = default;
};
struct ScriptWaitTicks {
    std::uint32_t ticks = 0;
    bool operator==(const ScriptWaitTicks&) const = default;
};
struct ScriptMark {
    std::string path_without_extension;
    bool operator==(const ScriptMark&) const = default;
};
struct ScriptWaitFile {
    std::string path;
    bool operator==(const ScriptWaitFile&) const = default;
};
struct ScriptFocus {
    bool focused = false;
    bool operator==(const ScriptFocus&) const = default;
};
struct ScriptClose {
    bool operator==(const ScriptClose&) const = default;
};
struct ScriptFreeze {
    bool operator==(const ScriptFreeze&) const = default;
};

using ScriptStep =
    std::variant<ScriptKeyPress, ScriptKeyDown, ScriptKeyUp, ScriptText, ScriptMove, ScriptMotion,
                 ScriptButton, ScriptWheel, ScriptWaitFrames, ScriptWaitMs, ScriptWaitTicks,
                 ScriptWaitFile, ScriptFocus, ScriptMark, ScriptClose, ScriptFreeze>;

struct TestInputScript {
    std::vector<ScriptStep> steps;
    // The first line that did not read; the steps are those before it.
    std::optional<std::string> error;
};

// A key name to its physical key code; none for an unknown name.
using ScancodeLookup = std::function<std::optional<KeyCode>(const std::string& name)>;

TestInputScript parse_test_input(std::string_view text, const std::filesystem::path& script_dir,
                                 const ScancodeLookup& lookup);

// Plays a script against the loop: the loop asks for the steps due before it
// waits for events, and tells of every frame drawn and of the game's steps.
class TestInputPlayer {
public:
    explicit TestInputPlayer(TestInputScript script);

    // The steps to carry out now, in order, up to the first wait still
    // running. Waits themselves are never returned.
    std::vector<ScriptStep> take_due(std::chrono::steady_clock::time_point now);
    void frame_drawn();
    // The game stepped `ticks` times (those of the frame just drawn).
    void game_stepped(std::uint64_t ticks);
    // When the running wait in milliseconds ends; none without one.
    std::optional<std::chrono::steady_clock::time_point> deadline() const;
    // A wait for a file runs: the loop looks again now and then.
    bool waits_for_file() const;
    // The script's error, once the steps before it have been handed out;
    // given only once.
    std::optional<std::string> take_error();

private:
    TestInputScript script_;
    std::size_t next_ = 0;
    std::uint32_t frames_to_wait_ = 0;
    std::uint64_t ticks_to_wait_ = 0;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    std::optional<std::filesystem::path> file_to_wait_;
    bool error_given_ = false;
};

}  // namespace kr::engine
