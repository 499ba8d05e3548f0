// Writes the two text files of this area: the default key bindings
// (data/binds.ron) and the credits (ui/credits.txt).
//
//   pictures_text <builtin folder>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "content_files.h"
#include "ron/writer.h"

namespace {

struct DefaultBinding {
    const char* device;
    const char* key;
    const char* action;
    const char* when = nullptr;  // Always when none
};

struct DefaultMap {
    const char* name;
    std::vector<DefaultBinding> binds;
};

const std::vector<DefaultMap>& default_maps() {
    static const std::vector<DefaultMap> maps = {
        {"MoveMap",
         {
             {"Keyboard", "escape", "EscapeFromGame"},
             {"Keyboard", "a", "MoveLeft"},
             {"Keyboard", "d", "MoveRight"},
             {"Keyboard", "w", "MoveForward"},
             {"Keyboard", "s", "MoveBackward"},
             {"Mouse", "xaxis", "Yaw"},
             {"Mouse", "yaxis", "Pitch"},
             {"Keyboard", "numpad4", "MoveLeft"},
             {"Keyboard", "numpad6", "MoveRight"},
             {"Keyboard", "numpad8", "MoveForward"},
             {"Keyboard", "numpad5", "MoveBackward"},
             {"Keyboard", "numpad2", "MoveBackward"},
             {"Keyboard", "left", "MoveLeft"},
             {"Keyboard", "right", "MoveRight"},
             {"Keyboard", "up", "MoveForward"},
             {"Keyboard", "down", "MoveBackward"},
             {"Mouse", "button0", "Fire"},
             {"Keyboard", "z", "ToggleFreeLook", "Debug"},
             {"Keyboard", "tab", "ToggleFirstPerson", "Debug"},
             {"Keyboard", "alt c", "ToggleCamera", "Debug"},
             {"Keyboard", "u", "Chat"},
             {"Keyboard", "y", "TeamChat"},
             {"Keyboard", "backslash", "Chat"},
             {"Keyboard", "slash", "Chat"},
             {"Keyboard", "return", "Chat"},
             {"Keyboard", "pageUp", "PageMessagesUp"},
             {"Keyboard", "pageDown", "PageMessagesDown"},
             {"Keyboard", "F3", "StartDemoRecording"},
             {"Keyboard", "F4", "StopDemoRecording"},
             {"Keyboard", "F8", "DropCameraAtPlayer", "Debug"},
             {"Keyboard", "F7", "DropPlayerAtCamera", "Debug"},
             {"Keyboard", "space", "Spawn"},
             {"Keyboard", "F10", "VoteMenu"},
             {"Keyboard", "F11", "VoteNo"},
             {"Keyboard", "F12", "VoteYes"},
         }},
        {"GlobalActionMap",
         {
             {"Keyboard", "ctrl p", "Screenshot"},
             {"Keyboard", "F9", "CycleDebugRenderMode", "Debug"},
             {"Keyboard", "tilde", "ToggleConsole"},
             {"Keyboard", "alt enter", "ToggleFullScreen"},
             {"Keyboard", "F1", "ToggleHelp"},
             {"Keyboard", "ctrl F1", "ToggleLogMode"},
             {"Keyboard", "ctrl F2", "ToggleScriptTrace"},
             {"Keyboard", "ctrl F3", "DoProfile", "Debug"},
             {"Keyboard", "ctrl F4", "CycleRenderMode", "Debug"},
             {"Keyboard", "ctrl F5", "CycleTank", "Debug"},
             {"Keyboard", "ctrl F6", "TogglePlayerAi", "DebugOrDemo"},
             {"Keyboard", "alt q", "Quit", "Mac"},
             {"Keyboard", "ctrl q", "Quit", "NotMac"},
         }},
    };
    return maps;
}

const char* const kBindsHeader[] = {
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

// One binding on one line, as the bindings writer lays it out.
std::string binding_text(const DefaultBinding& b) {
    std::string s = "(device: ";
    s += b.device;
    s += ", key: ";
    kr::ron::append_quoted_text(s, b.key);
    s += ", action: ";
    s += b.action;
    if (b.when != nullptr) {
        s += ", when: ";
        s += b.when;
    }
    s += ')';
    return s;
}

// The bindings writer's layout, except that the default file lists one
// binding a line so that a reader can find a key at a glance.
std::string binds_file() {
    kr::ron::WriterConfig config;
    config.new_line = "\r\n";
    config.indent = "    ";
    kr::ron::Writer w(config);
    for (const char* line : kBindsHeader) {
        (void)w.comment(line);
    }
    (void)w.begin_record();
    (void)w.field("maps");
    (void)w.begin_list();
    for (const DefaultMap& map : default_maps()) {
        (void)w.begin_record();
        (void)w.field("name");
        (void)w.text(map.name);
        (void)w.field("binds");
        (void)w.begin_list();
        for (const DefaultBinding& b : map.binds) {
            (void)w.raw(binding_text(b));
        }
        (void)w.end_list();
        (void)w.end_record();
    }
    (void)w.end_list();
    (void)w.end_record();
    auto text = w.finish();
    if (!text.ok()) {
        throw std::runtime_error("binds.ron: " + text.error());
    }
    return *text + "\r\n";
}

// The credits screen draws the first line in gold and the rest below it,
// centred; " TAB " becomes a tab and {product} the program's name.
std::string credits_file() {
    const char* const lines[] = {
        "{product}",
        "",
        "A game of small tanks on strange ground.",
        "",
        "Programming TAB The {product} team",
        "Maps and terrain TAB The {product} team",
        "Models and textures TAB Made by our own generators",
        "Music and voices TAB Made by our own generators",
        "",
        "Built with",
        "GoogleTest, stb_image and stb_image_write,",
        "libogg, libvorbis and ICU",
        "",
        "Thank you for playing, and for every bug report.",
        "Keep your treads clean and your turret warm.",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pictures_text <builtin folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        kr::content::write_file(out / "data/binds.ron", binds_file());
        kr::content::write_file(out / "ui/credits.txt", credits_file());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pictures_text: %s\n", e.what());
        return 1;
    }
    return 0;
}
