#pragma once

// Why a test of bits recorded on Linux stops short on Windows: MinGW-w64's
// libm gives sin, cos, tan, atan2, acos, asin and pow other last bits than
// glibc, and the world step still calls them, so a Windows build does not
// yet reach the recorded bits (nor agree with a Linux peer to the bit).
namespace kr::test {

inline constexpr const char* kLibmBitsDiffer =
    "MinGW-w64's sin, cos and pow give other last bits than glibc's, which the recorded bits "
    "come from";

}  // namespace kr::test
