// The SDL window system's event loop: SDL's events translated into the loop
// handler's calls, and the test input script's events pushed into SDL's own
// queue.
#include "engine/window/sdl_window.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/window/sdl_window_state.h"
#include "engine/window/test_input.h"
#include "platform/file_read.h"

namespace kr::engine {

namespace {

// How often a script's wait for a file looks for it while no event comes.
constexpr int kFileWaitPollMs = 20;

// ---- Event translation ----

std::optional<KeyCode> scancode_named(const std::string& name) {
    // SDL compares names without regard to case. KeyCode carries the scancode's number unchanged,
    // which is what lets ScriptPusher and EventTranslator cast between the two.
    SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
    if (code == SDL_SCANCODE_UNKNOWN) {
        return std::nullopt;
    }
    return static_cast<KeyCode>(code);
}

// SDL's further buttons all become Other, so the handler cannot tell them apart.
MouseButtonKind button_kind(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return MouseButtonKind::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButtonKind::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButtonKind::Middle;
        default:
            return MouseButtonKind::Other;
    }
}

Uint8 sdl_button(MouseButtonKind kind) {
    switch (kind) {
        case MouseButtonKind::Right:
            return SDL_BUTTON_RIGHT;
        case MouseButtonKind::Middle:
            return SDL_BUTTON_MIDDLE;
        default:
            return SDL_BUTTON_LEFT;
    }
}

// Left and right keep bits of their own, so releasing one Shift while the other is held leaves the
// other's bit in script_mods. KMOD_NONE tells the caller that the key is no modifier.
SDL_Keymod modifier_of(SDL_Scancode code) {
    switch (code) {
        case SDL_SCANCODE_LSHIFT:
            return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT:
            return KMOD_RSHIFT;
        case SDL_SCANCODE_LCTRL:
            return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL:
            return KMOD_RCTRL;
        case SDL_SCANCODE_LALT:
            return KMOD_LALT;
        case SDL_SCANCODE_RALT:
            return KMOD_RALT;
        default:
            return KMOD_NONE;
    }
}

// KMOD_SHIFT, KMOD_CTRL and KMOD_ALT each cover the left and right bit, so either side sets the
// flag.
ModifiersEvent modifiers_of(Uint16 mod) {
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0};
}

bool same_modifiers(const ModifiersEvent& a, const ModifiersEvent& b) {
    return a.shift == b.shift && a.control == b.control && a.alt == b.alt;
}

// The script's events go into SDL's queue as the window's own would.
class ScriptPusher {
public:
    explicit ScriptPusher(SdlWindowSystem::State& state) : s_(state) {}

    // Modifiers go down before the key and up after it in reverse: control and shift with A queue
    // Ctrl down, Shift down, A down, A up, Shift up, Ctrl up. Both events of A thus carry both
    // modifiers, as key() updates script_mods on the way.
    void operator()(const ScriptKeyPress& press) {
        std::vector<SDL_Scancode> mods;
        if (press.control) {
            mods.push_back(SDL_SCANCODE_LCTRL);
        }
        if (press.shift) {
            mods.push_back(SDL_SCANCODE_LSHIFT);
        }
        if (press.alt) {
            mods.push_back(SDL_SCANCODE_LALT);
        }
        for (SDL_Scancode mod : mods) {
            key(mod, true);
        }
        key(static_cast<SDL_Scancode>(press.key), true);
        key(static_cast<SDL_Scancode>(press.key), false);
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
            key(*it, false);
        }
    }
    void operator()(const ScriptKeyDown& down) { key(static_cast<SDL_Scancode>(down.key), true); }
    void operator()(const ScriptKeyUp& up) { key(static_cast<SDL_Scancode>(up.key), false); }
    void operator()(const ScriptText& text) {
        // SDL carries text in pieces of under 32 bytes, cut between characters.
        std::string_view rest = text.text;
        while (!rest.empty()) {
            std::size_t n = std::min<std::size_t>(rest.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
            // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to
            // that character's first byte. With a two-byte character at bytes 30 and 31, n falls
            // from 31 to 30 and the character opens the next piece.
            while (n < rest.size() && n > 0 &&
                   (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) {
                --n;
            }
            SDL_Event e{};
            e.text.type = SDL_TEXTINPUT;
            e.text.timestamp = SDL_GetTicks();
            e.text.windowID = window_id();
            std::copy_n(rest.data(), n, e.text.text);
            e.text.text[n] = '\0';
            SDL_PushEvent(&e);
            rest.remove_prefix(n);
        }
    }
    // Turned into a distance from the last known cursor: from (100, 50) a move to (130, 40) is 30,
    // -10. motion() updates the cursor at once, so several moves pushed in one round each start
    // where the one before ended.
    void operator()(const ScriptMove& move) {
        motion(move.x - s_.cursor_x, move.y - s_.cursor_y, true);
    }
    // In relative mode the cursor stays where it is and the event carries only the distance.
    void operator()(const ScriptMotion& m) { motion(m.dx, m.dy, !s_.relative_mouse); }
    void operator()(const ScriptButton& b) {
        SDL_Event e{};
        e.button.type = b.pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.timestamp = SDL_GetTicks();
        e.button.windowID = window_id();
        e.button.button = sdl_button(b.button);
        e.button.state = b.pressed ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = s_.cursor_x;
        e.button.y = s_.cursor_y;
        SDL_PushEvent(&e);
    }
    // The whole-number field loses fractions (0.5 lines gives 0), but EventTranslator reads the
    // precise fields, so half a line arrives as 0.5.
    void operator()(const ScriptWheel& w) {
        SDL_Event e{};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.timestamp = SDL_GetTicks();
        e.wheel.windowID = window_id();
        e.wheel.y = static_cast<Sint32>(w.lines);
        e.wheel.preciseY = w.lines;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptClose&) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.timestamp = SDL_GetTicks();
        e.window.windowID = window_id();
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
    }
    // The path waits in `marks` while the event passes through SDL's queue, so the mark is taken
    // only after the input pushed before it was dispatched. Both queues are first in, first out,
    // so each event meets its own path.
    void operator()(const ScriptMark& mark) {
        s_.marks.push_back(mark.path_without_extension);
        SDL_Event e{};
        e.user.type = s_.mark_event;
        e.user.timestamp = SDL_GetTicks();
        e.user.windowID = window_id();
        SDL_PushEvent(&e);
    }
    void operator()(const ScriptFocus& f) {
        SDL_Event e{};
        e.window.type = SDL_WINDOWEVENT;
        e.window.timestamp = SDL_GetTicks();
        e.window.windowID = window_id();
        e.window.event = f.focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&e);
    }
    // The window's thread stops answering anything, for good: what a driver
    // that never returns does to it. Said first, so that a test acts on
    // the frozen window alone.
    void operator()(const ScriptFreeze&) {
        std::fputs("test input: freezing the window\n", stderr);
        std::fflush(stderr);
        // Nothing notifies the condition and its predicate stays false, so even a spurious wake-up
        // goes back to sleep. The thread sleeps without using the processor.
        std::mutex never;
        std::condition_variable woken;
        std::unique_lock<std::mutex> held(never);
        woken.wait(held, [] { return false; });
    }
    // Waits are the player's, not events.
    void operator()(const ScriptWaitFrames&) {}
    // std::visit compiles only when every kind of step has an overload, so the empty ones must
    // stay.
    void operator()(const ScriptWaitMs&) {}
    void operator()(const ScriptWaitTicks&) {}
    void operator()(const ScriptWaitFile&) {}

private:
    Uint32 window_id() const { return s_.window != nullptr ? SDL_GetWindowID(s_.window) : 0; }

    // SDL's own modifier state does not follow pushed events, so the script keeps its own in
    // script_mods. It changes before the event is filled in: a Shift press already carries Shift
    // and its release no longer does, as with a real keyboard.
    void key(SDL_Scancode code, bool pressed) {
        if (SDL_Keymod mod = modifier_of(code); mod != KMOD_NONE) {
            s_.script_mods =
                static_cast<SDL_Keymod>(pressed ? (s_.script_mods | mod) : (s_.script_mods & ~mod));
        }
        SDL_Event e{};
        e.key.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.timestamp = SDL_GetTicks();
        e.key.windowID = window_id();
        e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = static_cast<Uint16>(s_.script_mods);
        SDL_PushEvent(&e);
    }

    void motion(int dx, int dy, bool cursor_moves) {
        if (cursor_moves) {
            s_.cursor_x += dx;
            s_.cursor_y += dy;
        }
        SDL_Event e{};
        e.motion.type = SDL_MOUSEMOTION;
        e.motion.timestamp = SDL_GetTicks();
        e.motion.windowID = window_id();
        e.motion.x = s_.cursor_x;
        e.motion.y = s_.cursor_y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }

    SdlWindowSystem::State& s_;
};

// Turns one SDL event into handler calls, made at once and in order. What was last reported
// (cursor, modifiers) lives in the shared State, so repeats are dropped across events. The system,
// state and handler are held by reference and must outlive it.
class EventTranslator {
public:
    EventTranslator(SdlWindowSystem& system, SdlWindowSystem::State& state, LoopHandler& handler)
        : system_(system), s_(state), handler_(handler) {}

    void dispatch(const SDL_Event& e) {
        switch (e.type) {
            case SDL_QUIT:
                // Ctrl-C and the session's end: SDL's last-window quit is off.
                send(CloseRequestedEvent{});
                break;
            case SDL_WINDOWEVENT:
                window(e.window);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(e.key);
                break;
            case SDL_TEXTINPUT:
                send(TextEvent{e.text.text});
                break;
            case SDL_MOUSEMOTION:
                mouse_motion(e.motion);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                send(MouseButtonEvent{button_kind(e.button.button), e.type == SDL_MOUSEBUTTONDOWN,
                                      std::max<std::uint8_t>(e.button.clicks, 1)});
                break;
            case SDL_MOUSEWHEEL: {
                // SDL marks a wheel whose signs the system has reversed; multiplying by -1 gives
                // back the wheel's own direction.
                float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                send(WheelEvent{false, e.wheel.preciseX * flip, e.wheel.preciseY * flip});
                break;
            }
            default:
                // The type is given out at run time, so it cannot be a case label.
                if (e.type == s_.mark_event && !s_.marks.empty()) {
                    std::string path = std::move(s_.marks.front());
                    s_.marks.pop_front();
                    handler_.request_mark(path);
                }
                break;
        }
    }

private:
    void send(const WindowEvent& event) { handler_.window_event(system_, event); }

    void window(const SDL_WindowEvent& w) {
        switch (w.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                SDL_Window* window = SDL_GetWindowFromID(w.windowID);
                // The event's size is in window units, and on a high-density display the drawable
                // has more pixels, so it is asked for anew. The event's numbers serve only when
                // the window is gone. Negative sizes are raised to 0 below, as the cast would make
                // them huge.
                int pw = w.data1;
                int ph = w.data2;
                if (window != nullptr) {
                    std::tie(pw, ph) = drawable_pixels(window);
                }
                send(ResizedEvent{static_cast<std::uint32_t>(std::max(pw, 0)),
                                  static_cast<std::uint32_t>(std::max(ph, 0))});
                break;
            }
            case SDL_WINDOWEVENT_CLOSE:
                send(CloseRequestedEvent{});
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                send(FocusEvent{true});
                // Keys held meanwhile send no press of their own; only the
                // modifiers are read again.
                modifiers(static_cast<Uint16>(SDL_GetModState()));
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                send(FocusEvent{false});
                break;
            case SDL_WINDOWEVENT_LEAVE:
                // Forgotten, so that a cursor coming back to the very same spot is reported again.
                s_.cursor_reported.reset();
                send(CursorLeftEvent{});
                break;
            case SDL_WINDOWEVENT_EXPOSED:
                // Only a flag: several exposures in one round lead to a single frame.
                s_.redraw_requested = true;
                break;
            default:
                break;
        }
    }

    void key(const SDL_KeyboardEvent& k) {
        KeyboardEvent event;
        event.key = static_cast<KeyCode>(k.keysym.scancode);
        event.pressed = k.type == SDL_KEYDOWN;
        event.repeat = k.repeat != 0;
        event.synthetic = false;
        // SDL queues a key's text right after its press: that text is the key's.
        SDL_Event next;
        // Looks at the head of the queue without removing it, so that an event of another type
        // keeps its place.
        if (event.pressed &&
            SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT) {
            // The head is known to be text, so this takes that very event. It travels inside the
            // key's event and is not sent again as a TextEvent. A script's key down followed
            // directly by text is joined in the same way.
            SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            event.text = std::string(next.text.text);
        }
        // The key goes out before the change it causes: the handler sees Shift pressed, then the
        // new modifiers, which are thus reported by the time the next key comes.
        send(event);
        modifiers(k.keysym.mod);
    }

    // Sends changes only. Nothing has been reported at the start, so the first call sends even a
    // state with no modifier held.
    void modifiers(Uint16 mod) {
        ModifiersEvent now = modifiers_of(mod);
        if (!s_.modifiers_reported.has_value() || !same_modifiers(*s_.modifiers_reported, now)) {
            s_.modifiers_reported = now;
            send(now);
        }
    }

    void mouse_motion(const SDL_MouseMotionEvent& m) {
        // Kept in window units, which is what ScriptPusher counts in; only the reported position
        // is in pixels. At a scale of 2, (100, 50) is reported as (200, 100).
        s_.cursor_x = m.x;
        s_.cursor_y = m.y;
        SDL_Window* window = SDL_GetWindowFromID(m.windowID);
        double scale = window != nullptr ? pixel_scale(window) : 1.0;
        std::pair<double, double> at{m.x * scale, m.y * scale};
        if (s_.cursor_reported != at) {
            s_.cursor_reported = at;
            send(CursorMovedEvent{at.first, at.second});
        }
        // Separate from the position: in relative mode the cursor may stand still while the mouse
        // moves, and the handler still gets the distance.
        if (m.xrel != 0 || m.yrel != 0) {
            handler_.device_event(system_, MouseMotionEvent{static_cast<double>(m.xrel),
                                                            static_cast<double>(m.yrel)});
        }
    }

    SdlWindowSystem& system_;
    SdlWindowSystem::State& s_;
    LoopHandler& handler_;
};

}  // namespace

std::optional<KeyCode> sdl_scancode_from_name(const std::string& name) {
    return scancode_named(name);
}

// Must be called before any other thread starts. The static runs its initialiser once, so further
// calls do nothing.
void start_sdl_before_threads() {
    // SDL's first subsystem connects to the session's message bus once a
    // process. Where the environment names no bus, libdbus forks to launch
    // one, and a child forked while another thread held an allocator's lock
    // (the sanitizers' allocator keeps it locked in the child) never reaches
    // its exec: the start would wait for it for ever. The window and the
    // sound start their own subsystems later, over these events.
    static const bool started = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    (void)started;
}

SdlWindowSystem::SdlWindowSystem(std::shared_ptr<State> state) : state_(std::move(state)) {}
SdlWindowSystem::~SdlWindowSystem() = default;

Result<std::unique_ptr<SdlWindowSystem>> SdlWindowSystem::create(const platform::EnvLookup& env) {
    // Video starts once a process and stays: windows are handed from one
    // owner to the next, and the audio output starts its own subsystem.
    static const bool video_started = [] {
        // Otherwise closing the last window would bring SDL_QUIT after its own close event, and
        // the handler would be asked to close twice.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }();
    // The outcome is kept for the whole process: after a failed start, later calls fail too
    // without trying again.
    if (!video_started) {
        return err(sdl_error("SDL video"));
    }
    // While text input is off SDL queues no text events, and a key press would find no text to
    // carry.
    SDL_StartTextInput();
    auto state = std::make_shared<State>();
    if (std::optional<std::string> file = env("KR_TEST_INPUT");
        file.has_value() && !file->empty()) {
        state->script_file = *file;
        auto text = platform::read_whole_file(*file);
        if (!text.ok()) {
            // An unreadable script is only reported; the window then runs without one.
            std::fprintf(stderr, "test input %s: %s\n", file->c_str(), text.error().c_str());
        } else {
            // Made absolute, so that the folder given to the parser keeps its meaning if the
            // working directory changes.
            std::filesystem::path dir = std::filesystem::absolute(*file).parent_path();
            state->script.emplace(parse_test_input(*text, dir, scancode_named));
            state->mark_event = SDL_RegisterEvents(1);
        }
    }
    return std::unique_ptr<SdlWindowSystem>(new SdlWindowSystem(std::move(state)));
}

// Raises a flag that the loop tests after each dispatched event, so events still queued are not
// delivered. It does not wake a loop that is waiting.
void SdlWindowSystem::exit_loop() {
    state_->exit = true;
}

// Requests made before the next frame merge into one.
void SdlWindowSystem::request_redraw() {
    state_->redraw_requested = true;
}

// One round pushes the script's due steps, waits for or polls an event, empties the queue and then
// draws at most one frame. on_resumed comes before the first round and loop_exiting after the
// last.
void SdlWindowSystem::run_event_loop(LoopHandler& handler) {
    State& s = *state_;
    EventTranslator translate(*this, s, handler);
    ScriptPusher push(s);
    handler.on_resumed(*this);
    while (!s.exit) {
        if (s.script.has_value()) {
            // Pushed before the wait below, so that their events end it at once.
            for (const ScriptStep& step : s.script->take_due(std::chrono::steady_clock::now())) {
                std::visit(push, step);
            }
            if (std::optional<std::string> error = s.script->take_error()) {
                std::fprintf(stderr, "test input %s: %s\n", s.script_file.c_str(), error->c_str());
            }
        }
        SDL_Event event;
        int have = 0;
        // With a frame due the loop must not block; otherwise it sleeps until an event comes, or
        // until the script needs another look. A file appearing wakes nothing, hence the short
        // timeout while one is waited for.
        if (s.redraw_requested) {
            have = SDL_PollEvent(&event);
        } else if (s.script.has_value() && s.script->waits_for_file()) {
            have = SDL_WaitEventTimeout(&event, kFileWaitPollMs);
        } else if (s.script.has_value() && s.script->deadline().has_value()) {
            auto left = *s.script->deadline() - std::chrono::steady_clock::now();
            // Rounded up: with 0.4 ms left, 0 would make the loop spin until the deadline, while 1
            // sleeps past it. A deadline already passed is negative and becomes 0; one 5 s away
            // waits 1 s and is looked at again in the next round.
            auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            have =
                SDL_WaitEventTimeout(&event, static_cast<int>(std::clamp<long long>(ms, 0, 1000)));
        } else {
            have = SDL_WaitEvent(&event);
        }
        // Empties the queue before drawing, so that one frame answers all input waiting by then
        // instead of one event a frame.
        while (have != 0 && !s.exit) {
            translate.dispatch(event);
            have = s.exit ? 0 : SDL_PollEvent(&event);
        }
        if (s.exit) {
            break;
        }
        if (s.redraw_requested) {
            // Cleared before the handler draws, so that a redraw requested while drawing holds for
            // the next round. Cleared afterwards, that request would be lost and a continuous
            // animation would stop.
            s.redraw_requested = false;
            keep_on_desktop(s);
            const std::uint64_t ticks_before = handler.game_ticks();
            handler.window_event(*this, RedrawRequestedEvent{});
            if (s.script.has_value()) {
                // A game started in this frame counts from none.
                const std::uint64_t ticks = handler.game_ticks();
                // The script is told the ticks of this frame alone: 100 before and 103 after give
                // 3. A new game that stands at 2 after 100 gives 2, where the subtraction would
                // wrap round.
                s.script->game_stepped(ticks >= ticks_before ? ticks - ticks_before : ticks);
                s.script->frame_drawn();
            }
        }
    }
    handler.loop_exiting(*this);
}

}  // namespace kr::engine
