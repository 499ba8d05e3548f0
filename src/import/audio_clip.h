#pragma once

#include <cstdint>
#include <vector>

// The import's sounds are mono throughout: a decoded source, every stream of
// a filter graph and the mixer's result are each one of these.
namespace kr::import {

struct AudioClip {
    // Nominally -1..1; nothing clamps them.
    std::vector<float> samples;
    // Hz.
    std::uint32_t sample_rate = 0;
};

}  // namespace kr::import
