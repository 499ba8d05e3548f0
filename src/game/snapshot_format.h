#pragma once

#include <cstdint>

// What the snapshot's encoder and decoder both hold of the wire format.
namespace kr::game {

inline constexpr std::uint64_t kSnapshotTag = 1;

// Change-mask bits of a tank entry.
inline constexpr std::uint64_t kMaskPosition = 1;
inline constexpr std::uint64_t kMaskOrientation = 2;
inline constexpr std::uint64_t kMaskVelocity = 4;
inline constexpr std::uint64_t kMaskAim = 8;
inline constexpr std::uint64_t kMaskDamage = 16;
inline constexpr std::uint64_t kMaskState = 32;

}  // namespace kr::game
