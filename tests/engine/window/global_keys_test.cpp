#include "engine/window/global_keys.h"

#include <SDL2/SDL_scancode.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/console/legacy_commands.h"
#include "gameplay/binds_file.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

using gameplay::BindAction;

struct Press {
    SDL_Scancode key;
    bool pressed;
    std::optional<std::string> text;
};

KeyboardEvent event_of(const Press& p) {
    KeyboardEvent e;
    e.key = static_cast<KeyCode>(p.key);
    e.pressed = p.pressed;
    e.text = p.text;
    return e;
}

class SetupGlobalKeys : public test::TempDirTest {};

// The setup screen's keys with the program's default bindings, key by key:
// what each reached and whether the screen still sees it. A printable key
// goes to an open text field unless control or alt is held; the release of
// a key a binding took is taken too.
TEST_F(SetupGlobalKeys, RouteTheDefaultBindingsAroundAnOpenTextField) {
    struct Case {
        const char* name;
        bool text_field;
        std::vector<Press> keys;
        // Per key: the action reached (Unknown for none) and whether taken.
        std::vector<std::pair<BindAction, bool>> answers;
    };
    const Case kCases[] = {
        {"ctrl p saves a screenshot",
         true,
         {{SDL_SCANCODE_LCTRL, true, {}},
          {SDL_SCANCODE_P, true, "p"},
          {SDL_SCANCODE_P, false, {}},
          {SDL_SCANCODE_LCTRL, false, {}}},
         {{BindAction::Unknown, false},
          {BindAction::Screenshot, true},
          {BindAction::Screenshot, true},
          {BindAction::Unknown, false}}},
        {"the tilde types into a field",
         true,
         {{SDL_SCANCODE_GRAVE, true, "`"}, {SDL_SCANCODE_GRAVE, false, {}}},
         {{BindAction::Unknown, false}, {BindAction::Unknown, false}}},
        {"the tilde is the console's without one",
         false,
         {{SDL_SCANCODE_GRAVE, true, "`"}},
         {{BindAction::ToggleConsole, true}}},
        {"alt enter switches full screen, once",
         true,
         {{SDL_SCANCODE_LALT, true, {}},
          {SDL_SCANCODE_RETURN, true, {}},
          {SDL_SCANCODE_RETURN, false, {}},
          {SDL_SCANCODE_LALT, false, {}}},
         {{BindAction::Unknown, false},
          {BindAction::ToggleFullScreen, true},
          {BindAction::Unknown, true},
          {BindAction::Unknown, false}}},
        {"enter alone is the page's",
         false,
         {{SDL_SCANCODE_RETURN, true, {}}},
         {{BindAction::Unknown, false}}},
        {"ctrl q quits",
         true,
         {{SDL_SCANCODE_LCTRL, true, {}}, {SDL_SCANCODE_Q, true, "q"}},
         {{BindAction::Unknown, false}, {BindAction::Quit, true}}},
        {"a synthetic press is no press",
         false,
         {{SDL_SCANCODE_F1, true, {}}},
         {{BindAction::Unknown, false}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SetupKeys keys = new_setup_keys(dir_, false);
        ASSERT_EQ(c.keys.size(), c.answers.size());
        for (std::size_t k = 0; k < c.keys.size(); ++k) {
            KeyboardEvent e = event_of(c.keys[k]);
            e.synthetic = std::string_view(c.name).starts_with("a synthetic");
            const GlobalKey answer = global_map_key(keys.maps, e, [&] { return c.text_field; });
            EXPECT_EQ(answer.command ? answer.command->action : BindAction::Unknown,
                      c.answers[k].first)
                << k;
            EXPECT_EQ(answer.taken, c.answers[k].second) << k;
        }
    }
}

// The screenshot the setup asks for is the game's next one, and the use
// counts and quit are the game's too: a quit's release asks nothing.
TEST_F(SetupGlobalKeys, ProgramWideCommandsAskWhatTheGameAsks) {
    SetupKeys keys = new_setup_keys(std::nullopt, false);
    EXPECT_EQ(program_wide_command(keys.key_functions, keys.console, BindAction::Screenshot, "1"),
              WindowRequest::None);
    EXPECT_EQ(keys.key_functions.pending_screenshot,
              std::optional<std::string>("screenshots/screenshot_00001.png"));
    EXPECT_EQ(
        program_wide_command(keys.key_functions, keys.console, BindAction::ToggleConsole, "1"),
        WindowRequest::None);
    EXPECT_EQ(keys.key_functions.command_use_counts["toggleConsole"], 1u);
    EXPECT_EQ(program_wide_command(keys.key_functions, keys.console, BindAction::Quit, "1"),
              WindowRequest::Quit);
    EXPECT_EQ(program_wide_command(keys.key_functions, keys.console, BindAction::Quit, "0"),
              WindowRequest::None);
    EXPECT_EQ(program_wide_command(keys.key_functions, keys.console, BindAction::CycleTank, ""),
              WindowRequest::GameAction);
}

// The player's binds.ron applies on the setup screen as in the game: a
// screenshot moved to ctrl s is no longer on ctrl p.
TEST_F(SetupGlobalKeys, ThePlayersBindingsApply) {
    gameplay::Binding moved;
    moved.key = "ctrl s";
    moved.action = BindAction::Screenshot;
    const Result<std::string> text =
        gameplay::save_binds_text(gameplay::Binds{{gameplay::BindMap{"GlobalActionMap", {moved}}}});
    ASSERT_TRUE(text) << text.error();
    write(dir_ / "binds.ron", *text);
    SetupKeys keys = new_setup_keys(dir_, false);
    const auto action_of = [&](SDL_Scancode key) {
        (void)global_map_key(keys.maps, event_of({SDL_SCANCODE_LCTRL, true, {}}),
                             [] { return false; });
        const GlobalKey answer =
            global_map_key(keys.maps, event_of({key, true, {}}), [] { return false; });
        (void)global_map_key(keys.maps, event_of({key, false, {}}), [] { return false; });
        (void)global_map_key(keys.maps, event_of({SDL_SCANCODE_LCTRL, false, {}}),
                             [] { return false; });
        return answer.command ? answer.command->action : BindAction::Unknown;
    };
    EXPECT_EQ(action_of(SDL_SCANCODE_S), BindAction::Screenshot);
    EXPECT_EQ(action_of(SDL_SCANCODE_P), BindAction::Unknown);
    EXPECT_EQ(action_of(SDL_SCANCODE_Q), BindAction::Quit);
}

}  // namespace
}  // namespace kr::engine
