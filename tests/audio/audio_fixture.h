#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assets/asset_index.h"
#include "audio/mixer.h"
#include "platform/clock.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

namespace kr::test {

// A folder of generated sound files seen through an asset index, and Mixers
// over it whose time a ManualClock keeps.
class AudioTest : public TempDirTest {
protected:
    void put(const std::string& relative, const std::string& bytes) {
        write_file(dir_ / relative, bytes);
    }
    assets::AssetIndex index() const { return assets::build_asset_index(dir_, {}, {}); }
    audio::SoundDatabase database() const {
        audio::SoundDatabase db;
        db.files = index();
        return db;
    }
    audio::Mixer mixer(std::uint32_t rate = 44100) const {
        return audio::Mixer(rate, database(), clock);
    }

    // A sound of constant samples per channel (left, right, ...), `frames`
    // long: what the mix reads back is then plain arithmetic.
    static std::vector<float> constant_frames(std::vector<float> frame, std::size_t frames) {
        std::vector<float> out;
        for (std::size_t i = 0; i < frames; ++i) {
            out.insert(out.end(), frame.begin(), frame.end());
        }
        return out;
    }
    // Frames counting up: frame i of channel c holds (i + 1) / 1024 + c / 4,
    // so every read shows which frame it came from.
    static std::vector<float> ramp_frames(int channels, std::size_t frames) {
        std::vector<float> out;
        for (std::size_t i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                out.push_back(float(i + 1) / 1024.0f + float(c) / 4.0f);
            }
        }
        return out;
    }

    static void define(audio::Mixer& m, const char* class_name, const char* name,
                       const audio::DefinitionFields& fields) {
        ASSERT_TRUE(audio::register_definition(m.database, class_name, name, fields));
    }

    std::shared_ptr<platform::ManualClock> clock =
        std::make_shared<platform::ManualClock>(1'000'000);
};

}  // namespace kr::test
