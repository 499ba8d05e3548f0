#pragma once

#include <cstdint>

#include "assets/data/registry.h"

namespace kr::gameplay {

// A digest of the game's definitions that a client and its server compare on
// join; sound records are left out since each side's audio may differ.
struct DefinitionFingerprint {
    std::uint64_t digest = 0;
    std::uint32_t count = 0;

    friend bool operator==(const DefinitionFingerprint&, const DefinitionFingerprint&) = default;
};

// Every record but those of class SoundDef or SoundDescDef (any ASCII case),
// nameless ones included, gives one text "name|class" followed by
// "|key=value" for each field, all lower-cased, fields sorted by key then
// value. The texts are sorted and hashed with FNV-1a 64, one extra multiply
// by the prime closing each text; the count is the number of texts. The
// result does not depend on the registry's order.
DefinitionFingerprint definition_fingerprint(const assets::DefRegistry& registry);

}  // namespace kr::gameplay
