#pragma once

// The sine, cosine, tangent, their inverses, the power, exponential and
// logarithm of the world step, the same to the bit on every system. The C
// libraries do not agree: glibc and MinGW-w64 give sinf, atan2f, powf and
// the rest with different last bits, and a Windows client replays the step
// of a Linux server. These are made of addition, multiplication, division
// and square roots alone, which IEEE 754 rounds exactly, in double
// precision; a float result is the double one rounded once.
namespace kr::platform {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

// The common logarithm as the natural one's quotient, the same on every
// system like its parts.
inline double log10(double x) {
    return log(x) / log(10.0);
}

inline float sin(float x) {
    return static_cast<float>(sin(static_cast<double>(x)));
}
inline float cos(float x) {
    return static_cast<float>(cos(static_cast<double>(x)));
}
inline float tan(float x) {
    return static_cast<float>(tan(static_cast<double>(x)));
}
inline float asin(float x) {
    return static_cast<float>(asin(static_cast<double>(x)));
}
inline float acos(float x) {
    return static_cast<float>(acos(static_cast<double>(x)));
}
inline float atan(float x) {
    return static_cast<float>(atan(static_cast<double>(x)));
}
inline float atan2(float y, float x) {
    return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float exp(float x) {
    return static_cast<float>(exp(static_cast<double>(x)));
}
inline float log(float x) {
    return static_cast<float>(log(static_cast<double>(x)));
}
inline float pow(float x, float y) {
    return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y)));
}

}  // namespace kr::platform
