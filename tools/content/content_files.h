#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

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

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 <= x < 1.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint64_t state_;
};

}  // namespace kr::content
