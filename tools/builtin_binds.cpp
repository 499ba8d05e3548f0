// data/binds.ron: the default key bindings, written by the bindings writer
// with the shipped file's layout (one binding a line, a comment for players
// who edit their own copy).

#include "builtin_data.h"
#include "gameplay/binds_file.h"
#include "gameplay/key_binds.h"

namespace kr::assets::builtin {

namespace {

using gameplay::BindAction;
using gameplay::Binding;
using gameplay::Device;
using gameplay::When;

// Fills the four members that the tables below vary; whatever else a Binding holds, such as
// settings for an axis, keeps its default. The text is copied as given, without a check that it
// names a real key, so a misspelt name passes through here unnoticed.
Binding bind(Device device, std::string_view text, BindAction action, When when) {
    Binding b;
    b.device = device;
    b.key = std::string(text);
    b.action = action;
    b.when = when;
    return b;
}
// Modifiers are part of the text, separated by a space: "F1" and "ctrl F1" are two different
// bindings, not one key with a flag. Leaving out the last argument makes the binding apply in
// every build and on every platform.
Binding key(std::string_view text, BindAction action, When when = When::Always) {
    return bind(Device::Keyboard, text, action, when);
}
// Buttons and movement axes both come through here, told apart only by their text, such as
// "button0" and "xaxis". There is no condition to pass, so a mouse binding limited to debug builds
// would have to call bind directly.
Binding mouse(std::string_view text, BindAction action) {
    return bind(Device::Mouse, text, action, When::Always);
}

}  // namespace

void make_binds(const std::filesystem::path& dir) {
    using A = BindAction;
    gameplay::Binds binds;
    // Several keys may lead to one action: "s", "numpad5", "numpad2" and "down" each give
    // MoveBackward. The reverse does not occur, as no key text appears twice within a map or
    // across the two maps; keep it so when adding a binding.
    binds.maps.push_back({"MoveMap",
                          {
                              key("escape", A::EscapeFromGame),
                              key("a", A::MoveLeft),
                              key("d", A::MoveRight),
                              key("w", A::MoveForward),
                              key("s", A::MoveBackward),
                              mouse("xaxis", A::Yaw),
                              mouse("yaxis", A::Pitch),
                              key("numpad4", A::MoveLeft),
                              key("numpad6", A::MoveRight),
                              key("numpad8", A::MoveForward),
                              key("numpad5", A::MoveBackward),
                              key("numpad2", A::MoveBackward),
                              key("left", A::MoveLeft),
                              key("right", A::MoveRight),
                              key("up", A::MoveForward),
                              key("down", A::MoveBackward),
                              mouse("button0", A::Fire),
                              key("z", A::ToggleFreeLook, When::Debug),
                              key("tab", A::ToggleFirstPerson, When::Debug),
                              key("alt c", A::ToggleCamera, When::Debug),
                              key("u", A::Chat),
                              key("y", A::TeamChat),
                              key("backslash", A::Chat),
                              key("slash", A::Chat),
                              key("return", A::Chat),
                              key("pageUp", A::PageMessagesUp),
                              key("pageDown", A::PageMessagesDown),
                              key("F3", A::StartDemoRecording),
                              key("F4", A::StopDemoRecording),
                              key("F8", A::DropCameraAtPlayer, When::Debug),
                              key("F7", A::DropPlayerAtCamera, When::Debug),
                              key("space", A::Spawn),
                              key("F10", A::VoteMenu),
                              key("F11", A::VoteNo),
                              key("F12", A::VoteYes),
                          }});
    // Quit is listed twice with opposite conditions, Mac for "alt q" and NotMac for "ctrl q", so
    // exactly one of them applies on a given platform. Dropping either line would leave that
    // platform without a default key for Quit.
    binds.maps.push_back({"GlobalActionMap",
                          {
                              key("ctrl p", A::Screenshot),
                              key("F9", A::CycleDebugRenderMode, When::Debug),
                              key("tilde", A::ToggleConsole),
                              key("alt enter", A::ToggleFullScreen),
                              key("F1", A::ToggleHelp),
                              key("ctrl F1", A::ToggleLogMode),
                              key("ctrl F2", A::ToggleScriptTrace),
                              key("ctrl F3", A::DoProfile, When::Debug),
                              key("ctrl F4", A::CycleRenderMode, When::Debug),
                              key("ctrl F5", A::CycleTank, When::Debug),
                              key("ctrl F6", A::TogglePlayerAi, When::DebugOrDemo),
                              key("alt q", A::Quit, When::Mac),
                              key("ctrl q", A::Quit, When::NotMac),
                          }});
    gameplay::BindsTextLayout layout;
    layout.binding_lines = true;
    // Each entry is one line of the comment, and an empty entry separates the paragraphs. This
    // text is what players read when they write their own file, so it has to follow any change to
    // the accepted names, conditions or fields.
    layout.comment = {
        "The default key bindings, in binding order.",
        "",
        "A player's own bindings go into `binds.ron` in the data directory, in",
        "this format: each map listed there replaces the map here. A key",
        "configuration of an earlier installation found there is imported into",
        "it once.",
        "",
        "`device`: Keyboard or Mouse. `key`: the key with its modifiers (\"w\",",
        "\"ctrl q\", \"numpad8\", \"button0\", \"xaxis\").",
        "`when`: Debug = developer builds only, DebugOrDemo, Mac / NotMac.",
        "Axis bindings may have `scale: 0.5` and `invert: true`.",
    };
    // The bindings are turned into text by the gameplay code's own writer, so the format is
    // defined there and not repeated here.
    write_text_file(dir / "data" / "binds.ron", gameplay::save_binds_text(binds, layout));
}

}  // namespace kr::assets::builtin
