/*
 * Turns script text into steps and plays them back, checking both halves apart from any window.
 * The parser tests feed single lines, good and bad, and compare the step or the exact error text.
 * The player tests then hand a parsed script to a player and alternate `take_due` with the signals
 * that end a wait: frames drawn, game steps, a time passed in, or a file appearing. Times are
 * invented by the tests, so no test sleeps. A script's error is held back until the steps before
 * it have been handed out.
 */
#include "engine/window/test_input.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/window/sdl_window.h"

namespace kr::engine {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Relative names in "mark" and "wait file" are joined to this folder. The tests that use it parse
// or play steps without opening anything there, so it need not exist.
const std::filesystem::path kDir = "/scripts";

TestInputScript parse(std::string_view text) {
    return parse_test_input(text, kDir, sdl_scancode_from_name);
}

// The lookup's result is dereferenced unchecked, so the name has to be one that SDL knows.
KeyCode key(const char* name) {
    return *sdl_scancode_from_name(name);
}

TEST(TestInputScript, EachLineReadsAsItsStep) {
    struct Case {
        const char* line;
        ScriptStep step;
    };
    // Some rules the rows pin down: modifier names ignore case, and a plus may belong to the key's
    // own name, as in "ctrl+Keypad +". Blanks around a step are dropped, yet "text" keeps its
    // inner and trailing ones, since they are to be typed. An absolute path is kept as it is. In a
    // key press the middle flag is control.
    const Case kCases[] = {
        {"key p", ScriptKeyPress{key("P"), false, false, false}},
        {"key ctrl+p", ScriptKeyPress{key("P"), false, true, false}},
        {"key alt+SHIFT+Return", ScriptKeyPress{key("Return"), true, false, true}},
        {"key Keypad +", ScriptKeyPress{key("Keypad +"), false, false, false}},
        {"key ctrl+Keypad +", ScriptKeyPress{key("Keypad +"), false, true, false}},
        {"  down Left Ctrl  ", ScriptKeyDown{key("Left Ctrl")}},
        {"up escape", ScriptKeyUp{key("Escape")}},
        {"text hello  world ", ScriptText{"hello  world "}},
        {"text /vote yes", ScriptText{"/vote yes"}},
        {"move 400 300", ScriptMove{400, 300}},
        {"motion -12 5", ScriptMotion{-12, 5}},
        {"button middle down", ScriptButton{MouseButtonKind::Middle, true}},
        {"button right up", ScriptButton{MouseButtonKind::Right, false}},
        {"wheel -1", ScriptWheel{-1.0f}},
        {"wheel 0.5", ScriptWheel{0.5f}},
        {"wait 3 frames", ScriptWaitFrames{3}},
        {"wait 1 frame", ScriptWaitFrames{1}},
        {"wait 250 ms", ScriptWaitMs{250}},
        {"wait 31 ticks", ScriptWaitTicks{31}},
        {"wait 1 tick", ScriptWaitTicks{1}},
        {"wait file go on", ScriptWaitFile{(kDir / "go on").string()}},
        {"wait file /tmp/go", ScriptWaitFile{"/tmp/go"}},
        {"focus lost", ScriptFocus{false}},
        {"focus gained", ScriptFocus{true}},
        {"mark first", ScriptMark{(kDir / "first").string()}},
        {"mark /tmp/elsewhere/shot", ScriptMark{"/tmp/elsewhere/shot"}},
        {"close", ScriptClose{}},
        {"freeze", ScriptFreeze{}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        TestInputScript script = parse(c.line);
        // The message after `<<` is evaluated when the check fails, which is exactly when the
        // error holds a value to dereference.
        ASSERT_FALSE(script.error.has_value()) << *script.error;
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_TRUE(script.steps[0] == c.step);
    }
}

TEST(TestInputScript, AMalformedLineStopsTheScriptThereNamingItsNumber) {
    struct Case {
        const char* line;
        const char* error;
    };
    // A missing argument, a fraction where a whole number belongs, a negative wait and words left
    // over after a step are errors, not guesses. For "ctrl+" the whole text is quoted as the
    // unknown key.
    const Case kCases[] = {
        {"key NoSuchKey", "line 3: unknown key \"NoSuchKey\""},
        {"key ctrl+", "line 3: unknown key \"ctrl+\""},
        {"down", "line 3: a key name is missing"},
        {"text", "line 3: text needs the text to type"},
        {"move 1", "line 3: move needs two whole numbers"},
        {"motion 1 x", "line 3: motion needs two whole numbers"},
        {"move 1.5 2", "line 3: move needs two whole numbers"},
        {"button left", "line 3: button needs left, right or middle, then down or up"},
        {"button side down", "line 3: button needs left, right or middle, then down or up"},
        {"wheel", "line 3: wheel needs a number of lines"},
        {"wait 3", "line 3: wait needs a whole number, then frames, ms or ticks"},
        {"wait -1 ms", "line 3: wait needs a whole number, then frames, ms or ticks"},
        {"wait 2 seconds", "line 3: wait needs a whole number, then frames, ms or ticks"},
        {"wait 1.5 ticks", "line 3: wait needs a whole number, then frames, ms or ticks"},
        {"wait file", "line 3: wait file needs a file name"},
        {"focus", "line 3: focus needs lost or gained"},
        {"focus on", "line 3: focus needs lost or gained"},
        {"mark", "line 3: mark needs a name"},
        {"close now", "line 3: close takes nothing after it"},
        {"freeze now", "line 3: freeze takes nothing after it"},
        {"jump 3", "line 3: unknown step \"jump\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        // Line 1 a comment, line 2 a step, line 3 the bad one, line 4 never read.
        std::string text = std::string("# setup\nkey a\n") + c.line + "\nkey b\n";
        TestInputScript script = parse(text);
        ASSERT_TRUE(script.error.has_value());
        EXPECT_EQ(*script.error, c.error);
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_TRUE(script.steps[0] == ScriptStep{ScriptKeyPress{key("A")}});
    }
}

TEST(TestInputPlayer, StepsWaitForFramesTimeAndTheMarksFrame) {
    TestInputPlayer player(
        parse("key a\nwait 2 frames\ntext x\nwait 100 ms\nmark m\nkey b\n"
              "close\nbogus\n"));
    // An arbitrary starting point: the player knows no time but the one passed to `take_due`.
    Clock::time_point t0{};
    std::vector<ScriptStep> due = player.take_due(t0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ScriptKeyPress>(due[0]));
    // The wait for two frames now holds the script. Asking again changes nothing, and after one
    // frame it still holds.
    EXPECT_TRUE(player.take_due(t0).empty());
    player.frame_drawn();
    EXPECT_TRUE(player.take_due(t0).empty());
    player.frame_drawn();
    // The text, then the wait in real time starts.
    due = player.take_due(t0 + milliseconds(5));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<ScriptText>(due[0]));
    ASSERT_TRUE(player.deadline().has_value());
    // The 100 ms run from the call that reached the wait, at 5 ms, and not from the script's
    // start: 5 + 100 = 105.
    EXPECT_EQ(*player.deadline(), t0 + milliseconds(105));
    player.frame_drawn();
    // One millisecond short, and the frame just drawn does not shorten a wait in real time.
    EXPECT_TRUE(player.take_due(t0 + milliseconds(104)).empty());
    // The mark, and nothing more until its frame is drawn.
    due = player.take_due(t0 + milliseconds(105));
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(due[0] == ScriptStep{ScriptMark{(kDir / "m").string()}});
    // A mark waits for a frame and not for a time, so there is no deadline to wake up for; the
    // call at 500 ms below still returns nothing.
    EXPECT_FALSE(player.deadline().has_value());
    EXPECT_FALSE(player.take_error().has_value());
    EXPECT_TRUE(player.take_due(t0 + milliseconds(500)).empty());
    player.frame_drawn();
    due = player.take_due(t0 + milliseconds(500));
    // Key b and close come together, as nothing between them waits.
    ASSERT_EQ(due.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<ScriptClose>(due[1]));
    // The error comes once, after the steps before it.
    EXPECT_EQ(player.take_error(), std::optional<std::string>("line 8: unknown step \"bogus\""));
    EXPECT_FALSE(player.take_error().has_value());
    EXPECT_TRUE(player.take_due(t0 + milliseconds(600)).empty());
}

// The game's steps alone end a wait for ticks: neither frames drawn without
// a step nor real time passing do, and a frame's steps beyond the wait's
// count toward nothing after it.
TEST(TestInputPlayer, AWaitForTicksHoldsTheStepsUntilTheGameHasSteppedThatOften) {
    TestInputPlayer player(parse("key a\nwait 20 ticks\nkey b\nwait 3 ticks\nkey c\nbogus\n"));
    const Clock::time_point t0{};
    EXPECT_EQ(player.take_due(t0).size(), 1u);
    for (int i = 0; i < 5; ++i) {
        // Five frames without a game step, then a minute of time, leave the whole wait of 20 in
        // place.
        player.game_stepped(0);
        player.frame_drawn();
    }
    EXPECT_TRUE(player.take_due(t0 + milliseconds(60000)).empty());
    // Two frames of 8 steps make 16, still short of 20.
    player.game_stepped(8);
    player.game_stepped(8);
    EXPECT_TRUE(player.take_due(t0).empty());
    EXPECT_FALSE(player.take_error().has_value());
    // Four more end it, four past it are not carried over.
    player.game_stepped(8);
    std::vector<ScriptStep> due = player.take_due(t0);
    // With 24 steps the first wait is over. Had the surplus of 4 counted towards the next wait of
    // 3, key c would have come out in this same call.
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(due[0] == ScriptStep{ScriptKeyPress{key("B")}});
    EXPECT_FALSE(player.take_error().has_value());
    // The second wait starts from nothing: 2 steps are not enough and the third ends it.
    player.game_stepped(2);
    EXPECT_TRUE(player.take_due(t0).empty());
    player.game_stepped(1);
    due = player.take_due(t0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(due[0] == ScriptStep{ScriptKeyPress{key("C")}});
    EXPECT_EQ(player.take_error(), std::optional<std::string>("line 6: unknown step \"bogus\""));
}

TEST(TestInputPlayer, AWaitForAFileHoldsTheStepsUntilTheFileIsThere) {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kr_test_input_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path go = dir / "go";
    // A file left by an earlier run under the same id would end the wait at once.
    std::filesystem::remove(go);
    TestInputPlayer player(
        parse_test_input("key a\nwait file go\nkey b\nbogus\n", dir, sdl_scancode_from_name));
    const Clock::time_point t0{};
    EXPECT_EQ(player.take_due(t0).size(), 1u);
    // The wait shows after the `take_due` that reached it, and a caller can tell from this that
    // neither a frame nor a deadline will end it.
    EXPECT_TRUE(player.waits_for_file());
    player.frame_drawn();
    EXPECT_TRUE(player.take_due(t0 + milliseconds(60000)).empty());
    EXPECT_FALSE(player.take_error().has_value());
    { std::ofstream(go) << ""; }
    // The inner braces above closed the stream, so the file exists by now. It is empty: its
    // presence is enough to end the wait.
    const std::vector<ScriptStep> due = player.take_due(t0);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_TRUE(due[0] == ScriptStep{ScriptKeyPress{key("B")}});
    EXPECT_FALSE(player.waits_for_file());
    EXPECT_EQ(player.take_error(), std::optional<std::string>("line 4: unknown step \"bogus\""));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kr::engine
