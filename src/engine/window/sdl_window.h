#pragma once

// The window library: SDL2 windows with an OpenGL 4.5 core context each, and
// the event loop that turns SDL's events into the loop handler's calls.

#include <memory>
#include <optional>
#include <string>

#include "engine/window/window_system.h"
#include "platform/result.h"
#include "platform/user_dir.h"

namespace kr::engine {

// Starts SDL's events, and with them its connection to the session's message
// bus, while the process runs one thread beside its waiting main thread:
// called before the windowed game starts any thread of its own.
void start_sdl_before_threads();

class SdlWindowSystem final : public WindowSystem {
public:
    // Starts SDL's video (once a process) and text input. `env` gives
    // KR_TEST_INPUT, the test input script the loop replays (test_input.h).
    static Result<std::unique_ptr<SdlWindowSystem>> create(
        const platform::EnvLookup& env = platform::process_env);
    ~SdlWindowSystem() override;

    Result<std::shared_ptr<Window>> create_window(const WindowAttributes& attributes) override;
    void exit_loop() override;

    // Calls the handler's on_resumed, then hands it every event until
    // exit_loop: each queued event in turn, and once the queue is drained a
    // redraw when one was asked for; with none asked for, it blocks until
    // the next event. Then the handler's loop_exiting.
    void run_event_loop(LoopHandler& handler);
    // What a window's request_redraw does: one redraw after the queue is
    // drained, however often it is asked for.
    void request_redraw();

    struct State;

private:
    explicit SdlWindowSystem(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

// SDL's scancode of a key name ("Left Ctrl", "P"), in any letter case.
std::optional<KeyCode> sdl_scancode_from_name(const std::string& name);

}  // namespace kr::engine
