// The SDL event loop without a display: SDL's dummy video driver, events
// pushed into SDL's queue (by hand and by a test input script) and a
// recording handler that logs what the loop hands it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/window/sdl_window.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kr::engine {
namespace {

// Turns an event into one short line, so that a test can compare a whole run as a list of strings.
// std::visit needs a call for every alternative of the variant, so a new event type needs an
// overload here too.
std::string describe(const WindowEvent& event) {
    struct Describe {
        std::string operator()(const ResizedEvent& e) {
            return "resized " + std::to_string(e.width) + "x" + std::to_string(e.height);
        }
        std::string operator()(const CloseRequestedEvent&) { return "close"; }
        std::string operator()(const FocusEvent& e) { return e.focused ? "focus" : "unfocus"; }
        std::string operator()(const KeyboardEvent& e) {
            // The event's key number is used directly as an SDL scancode, so the log shows SDL's
            // key names, such as "Left Shift".
            std::string s = std::string(e.pressed ? "down " : "up ") +
                            SDL_GetScancodeName(static_cast<SDL_Scancode>(e.key));
            if (e.repeat) {
                s += " repeat";
            }
            // Tests for presence, not for content: an empty text would still be logged as text "",
            // unlike a key without any.
            if (e.text.has_value()) {
                s += " text \"" + *e.text + "\"";
            }
            return s;
        }
        std::string operator()(const ModifiersEvent& e) {
            // The bare word "modifiers" means that none of the three is held.
            return std::string("modifiers") + (e.shift ? " shift" : "") +
                   (e.control ? " ctrl" : "") + (e.alt ? " alt" : "");
        }
        std::string operator()(const TextEvent& e) { return "text \"" + e.text + "\""; }
        std::string operator()(const CursorMovedEvent& e) {
            // The cast cuts off the fraction towards zero, so 2.7 is logged as 2 and -0.5 as 0.
            return "cursor " + std::to_string(static_cast<int>(e.x)) + "," +
                   std::to_string(static_cast<int>(e.y));
        }
        std::string operator()(const CursorLeftEvent&) { return "left"; }
        std::string operator()(const WheelEvent& e) {
            return "wheel " + std::to_string(static_cast<int>(e.y)) + (e.pixels ? " px" : " lines");
        }
        std::string operator()(const MouseButtonEvent& e) {
            // Indexed by the button's enum value, so the order here must match the enum, and a new
            // value needs a name.
            static const char* const kNames[] = {"left", "right", "middle", "other"};
            return std::string("button ") + kNames[static_cast<int>(e.button)] +
                   (e.pressed ? " down" : " up");
        }
        std::string operator()(const RedrawRequestedEvent&) { return "redraw"; }
    };
    return std::visit(Describe{}, event);
}

// Logs every call; draws frames for as long as the loop runs (as the game
// does, each frame asking for the next) and exits on a close.
struct RecordingHandler : LoopHandler {
    std::vector<std::string> log;
    std::function<void()> on_start;
    // Must be set before the loop runs, because on_resumed and each redraw below the limit call
    // through it.
    SdlWindowSystem* system = nullptr;
    int frames = 0;
    // Ends a run in which no close arrives, so that a failing test finishes instead of hanging.
    int frame_limit = 50;

    void on_resumed(WindowSystem&) override {
        log.push_back("resumed");
        // Optional: calling an empty std::function would throw.
        if (on_start) {
            on_start();
        }
        // Starts the chain of frames. From here on each redraw asks for the next one, up to the
        // limit.
        system->request_redraw();
    }
    void window_event(WindowSystem& s, const WindowEvent& event) override {
        if (std::holds_alternative<RedrawRequestedEvent>(event)) {
            // Counted before the test, so a limit of 5 exits on the fifth redraw with frames at 5.
            // That last one is logged as "frame limit" and asks for no further frame.
            ++frames;
            if (frames >= frame_limit) {
                log.push_back("frame limit");
                s.exit_loop();
                return;
            }
            system->request_redraw();
            // Frames are many and alike: the log shows them only between
            // other calls.
            if (!log.empty() && log.back() == "redraw") {
                return;
            }
        }
        log.push_back(describe(event));
        if (std::holds_alternative<CloseRequestedEvent>(event)) {
            s.exit_loop();
        }
    }
    void device_event(WindowSystem&, const MouseMotionEvent& m) override {
        log.push_back("motion " + std::to_string(static_cast<int>(m.dx)) + "," +
                      std::to_string(static_cast<int>(m.dy)));
    }
    void loop_exiting(WindowSystem&) override { log.push_back("exiting"); }
    // Logs just the last part of the path, so the expected text does not depend on the directory.
    void request_mark(const std::string& path) override {
        log.push_back("mark " + std::filesystem::path(path).filename().string());
    }
};

class SdlEventLoop : public test::TempDirTest {
protected:
    // The driver is chosen before any test creates a window system, since SDL reads this variable
    // when its video part starts.
    void SetUp() override {
        TempDirTest::SetUp();
        // No display is needed for events: the dummy driver has no windows
        // of its own to report on.
        test::set_env_default("SDL_VIDEODRIVER", "dummy");
    }

    // Passes a lookup function that answers for KR_TEST_INPUT alone, so the script comes from the
    // test and not from the real environment. Returns null if creation fails, so callers check
    // before use; EXPECT is used because ASSERT cannot return from a function with a result.
    std::unique_ptr<SdlWindowSystem> make_system(std::optional<std::string> script) {
        auto system = SdlWindowSystem::create([script](const std::string& name) {
            return name == "KR_TEST_INPUT" ? script : std::nullopt;
        });
        EXPECT_TRUE(system.ok()) << system.error();
        // A loop of an earlier test in this process may have left SDL's poll
        // marker in the queue.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        return system.ok() ? std::move(*system) : nullptr;
    }

    // The modifiers travel only inside the event: pushing it does not change the keyboard state
    // SDL keeps itself. SDL copies the event into its queue, so a local variable is enough.
    void push_key(SDL_Scancode code, bool pressed, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void push_text(const char* text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event holds its text in a fixed array; the copy is cut to fit and always ends in a
        // zero byte.
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
    }
    // The event's two data numbers stay zero, which suits focus and leave events; a size change
    // would need them filled in.
    void push_window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
};

TEST_F(SdlEventLoop, TranslatesKeysTextFocusAndTheCloseBetweenRedraws) {
    auto system = make_system(std::nullopt);
    ASSERT_NE(system, nullptr);
    RecordingHandler handler;
    handler.system = system.get();
    // Runs inside on_resumed, when the loop has already started, and before the first redraw is
    // requested.
    handler.on_start = [&] {
        // A key's text follows its press directly; other text stands alone.
        push_key(SDL_SCANCODE_A, true);
        push_text("a");
        push_key(SDL_SCANCODE_A, false);
        push_text("é");
        push_key(SDL_SCANCODE_B, true);
        push_key(SDL_SCANCODE_LSHIFT, true, KMOD_LSHIFT);
        push_text("B");
        push_window(SDL_WINDOWEVENT_FOCUS_LOST);
        push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
        push_window(SDL_WINDOWEVENT_LEAVE);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    };
    system->run_event_loop(handler);
    // The modifiers are reported after the first key, even with none held, and then only when they
    // change: "up A" and "down B" bring no line. The text "B" joins Left Shift, the press directly
    // before it, not the B key. There is no "redraw" because the queued events, the close among
    // them, are handled before the first frame.
    const std::vector<std::string> want = {
        "resumed",
        "down A text \"a\"",
        "modifiers",
        "up A",
        "text \"é\"",
        "down B",
        "down Left Shift text \"B\"",
        "modifiers shift",
        "unfocus",
        "focus",
        // Focus reads the modifiers again: none are held any more.
        "modifiers",
        "left",
        "close",
        "exiting",
    };
    EXPECT_EQ(handler.log, want);
}

TEST_F(SdlEventLoop, ReplaysATestInputScriptThroughTheSameHandling) {
    write(dir_ / "play.txt",
          "# opens the console, then looks around\n"
          "key ctrl+p\n"
          "text hi\n"
          "wait 2 frames\n"
          "motion 3 -4\n"
          "move 10 20\n"
          "button left down\n"
          "button left up\n"
          "wheel -1\n"
          "mark shot\n"
          "close\n");
    auto system = make_system((dir_ / "play.txt").string());
    ASSERT_NE(system, nullptr);
    RecordingHandler handler;
    handler.system = system.get();
    system->run_event_loop(handler);
    // The key line unfolds into presses and releases of both keys, with the modifiers after each
    // Ctrl change. The two waited frames show as one "redraw", since the handler folds repeats.
    // "motion 3 -4" moves the cursor from 0,0 to 3,-4; "move 10 20" then gives the difference as
    // motion, 10 - 3 = 7 and 20 + 4 = 24.
    const std::vector<std::string> want = {
        "resumed",     "down Left Ctrl",   "modifiers ctrl", "down P",
        "up P",        "up Left Ctrl",     "modifiers",      "text \"hi\"",
        "redraw",      "cursor 3,-4",      "motion 3,-4",    "cursor 10,20",
        "motion 7,24", "button left down", "button left up", "wheel -1 lines",
        "mark shot",   "redraw",           "close",          "exiting",
    };
    EXPECT_EQ(handler.log, want);
    // Shows that the script's close ended the loop, not the frame limit.
    EXPECT_LT(handler.frames, handler.frame_limit);
}

TEST_F(SdlEventLoop, AScriptWithABadLineRunsUpToItAndStops) {
    // The third line names no known key; the "close" after it would show up as an early exit if
    // the script went on.
    write(dir_ / "bad.txt", "key a\nwait 1 frames\nkey nosuchkey\nclose\n");
    auto system = make_system((dir_ / "bad.txt").string());
    ASSERT_NE(system, nullptr);
    RecordingHandler handler;
    handler.system = system.get();
    handler.frame_limit = 5;
    // Capturing starts after the system was created, so the message must be written while the loop
    // runs. Creation itself succeeds with this script.
    testing::internal::CaptureStderr();
    system->run_event_loop(handler);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "test input " + (dir_ / "bad.txt").string() +
                          ": line 3: unknown key \"nosuchkey\"\n");
    // The close after the bad line never came: the loop ran to the limit.
    EXPECT_EQ(handler.log.front(), "resumed");
    EXPECT_EQ(handler.log[1], "down A");
    // The exit notice comes last on this way out as well, after the limit rather than a close.
    EXPECT_EQ(handler.log.back(), "exiting");
    EXPECT_EQ(handler.frames, 5);
}

}  // namespace
}  // namespace kr::engine
