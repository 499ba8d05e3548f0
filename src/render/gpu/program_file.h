#pragma once

// The file a linked program is kept in between runs, without GL: what a
// program depends on (its key), and the file's bytes for a key and the
// driver's binary of it.
//
// The layout: "KRPROG1\n"; the driver's vendor and renderer, then the GL
// version; the hash of the key's text; the vertex source, 1 and the fragment
// source or 0 and an empty text, the number of bindings and for each its
// name, group, binding, sampler binding + 1 (0 for none) and kind; the
// binary's format (0 for none), length and hash; the binary. A text is its
// length and its bytes; numbers are 64-bit little-endian.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/gpu/gpu.h"

namespace kr::render::gpu {

// One resource a program's modules name, with the kind of layout entry it
// meets: what the program's GL units are given by.
struct NamedBinding {
    ShaderBinding binding;
    enum class Kind { uniform_buffer, storage_buffer, texture } kind;
};

// Everything a linked program depends on: its stages' whole GLSL texts and
// its named resources.
struct ProgramKey {
    std::string vertex;
    std::optional<std::string> fragment;
    std::vector<NamedBinding> bindings;
};
// The key as one text, which names the program in the device's table.
std::string program_key_text(const ProgramKey& key);
// FNV-1a, 64 bits: the same on every build, unlike std::hash.
std::uint64_t program_key_hash(std::string_view text);

struct KeptProgram {
    ProgramKey key;
    std::uint64_t format = 0;  // the driver's binary format; 0 with no binary
    std::string binary;
};

// The file's bytes, for the driver (its vendor and renderer) and GL version.
std::string kept_program_bytes(const KeptProgram& kept, std::string_view driver,
                               std::string_view version);
// What the file holds, when it was written for this driver and version and
// every length and hash holds; none for anything else.
std::optional<KeptProgram> read_kept_program(std::string_view bytes, std::string_view driver,
                                             std::string_view version);

}  // namespace kr::render::gpu
