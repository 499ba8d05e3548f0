#pragma once

// The built-in mapping's four `Sound` recipes, filter graphs over the sources
// of their entries: explodemortar (explodevolcano, explodearea),
// explodescatter (explode), mortarfire (fireproj, explode) and scatterfire
// (fireproj). The mixer's tests, its bench and its fuzz seeds run them.
namespace kr::test {

inline constexpr const char* kExplodeMortar =
    "[0:a]asetrate=37485,aresample=44100[v];[1:a]asetrate=33075,aresample=44100,volume=0.8[a];"
    "[v][a]amix=inputs=2:duration=longest:normalize=0,bass=g=4:f=90,afade=t=out:st=2.0:d=0.8[out]";
inline constexpr const char* kExplodeScatter =
    "[0:a]atrim=0:0.3,asetpts=PTS-STARTPTS,asetrate=70560,aresample=44100,highpass=f=450,"
    "afade=t=out:st=0.08:d=0.14[out]";
inline constexpr const char* kMortarFire =
    "[0:a]asetrate=27342,aresample=44100,bass=g=6:f=110[f];[1:a]atrim=0:0.45,asetpts=PTS-"
    "STARTPTS,asetrate=22050,aresample=44100,lowpass=f=380,volume=0.7[e];[f][e]amix=inputs=2:"
    "duration=longest:normalize=0[out]";
inline constexpr const char* kScatterFire =
    "[0:a]atrim=0:0.5,asetpts=PTS-STARTPTS,asplit=4[a][b][c][d];[a]asetrate=52038,aresample=44100["
    "a1];[b]asetrate=58212,aresample=44100,adelay=17,volume=0.8[b1];[c]asetrate=55125,aresample="
    "44100,adelay=36,volume=0.75[c1];[d]asetrate=62622,aresample=44100,adelay=58,volume=0.6[d1];["
    "a1][b1][c1][d1]amix=inputs=4:duration=longest:normalize=0,highpass=f=280[out]";

}  // namespace kr::test
