#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/splitmix.h"

// What every content generator needs: whole-file writes that create their
// folders, PNG encoding, and a small seeded generator whose sequence is the
// same on every machine and standard library.
namespace kr::content {

// Writes the bytes, creating missing parent folders; throws on failure (a
// generator that cannot write has nothing useful left to do).
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// An 8-bit picture, rows top to bottom, `channels` bytes a pixel (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA), as PNG bytes.
std::vector<std::uint8_t> encode_png(int width, int height, int channels,
                                     const std::vector<std::uint8_t>& pixels);
void write_png(const std::filesystem::path& path, int width, int height, int channels,
               const std::vector<std::uint8_t>& pixels);

class Rng : public platform::SplitMix64 {
public:
    explicit Rng(std::uint64_t seed) : platform::SplitMix64{seed} {}
    // 0 <= x < 1.
    double unit() { return next_unit(); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
};

}  // namespace kr::content
