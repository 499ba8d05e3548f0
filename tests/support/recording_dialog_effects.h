#pragma once

#include <string>
#include <vector>

#include "engine/console/legacy_gui.h"

namespace kr::test {

// Stands in for the host under the legacy dialog stack: each effect asked
// for becomes one line of `calls` ("end_game_shown", "play_shown",
// "play_keys on", "play_keys off", "loading_begins"), and the two readings
// and play's solo mark answer from the members.
struct RecordingDialogEffects final : engine::DialogEffects {
    std::vector<std::string> calls;
    bool video = true;
    bool boot_done = true;
    bool solo = false;

    bool video_initialised() const override { return video; }
    bool booted() const override { return boot_done; }
    void end_game_shown() override { calls.emplace_back("end_game_shown"); }
    bool play_shown() override {
        calls.emplace_back("play_shown");
        return solo;
    }
    void play_keys(bool active) override {
        calls.emplace_back(active ? "play_keys on" : "play_keys off");
    }
    void loading_begins() override { calls.emplace_back("loading_begins"); }
};

}  // namespace kr::test
