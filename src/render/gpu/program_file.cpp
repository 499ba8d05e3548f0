// The file a linked program is kept in: writing its bytes and reading them
// back, refusing anything that is not exactly what was written for this
// driver.
#include "render/gpu/program_file.h"
#include "platform/fnv1a.h"

namespace kr::render::gpu {

namespace {

// The first bytes of every kept program; the digit is the layout's version.
constexpr std::string_view kMagic = "KRPROG1\n";

// Least significant byte first, whatever the machine's own byte order: 258 (0x0102) is written as
// 02 01 followed by six zero bytes.
void put_u64(std::string& out, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) {
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
}

// The length goes first, so a text may hold newlines or zero bytes and no terminator has to be
// searched for.
void put_text(std::string& out, std::string_view text) {
    put_u64(out, text.size());
    out += text;
}

// Reads the header's fields in order; any read past the end fails it.
class HeaderReader {
public:
    // Keeps a view, not a copy: the bytes passed in must outlive the reader and every view it
    // returns.
    explicit HeaderReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> u64() {
        // at_ never passes bytes_.size(), so this subtraction cannot wrap. Adding to at_ instead
        // could overflow for a huge count in bytes().
        if (bytes_.size() - at_ < 8) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int k = 0; k < 8; ++k) {
            // Goes through unsigned char because plain char may be signed, and a byte such as 0xFF
            // would then count as -1.
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + k])} << (8 * k);
        }
        at_ += 8;
        return value;
    }
    // A failed read leaves at_ where it was. The count comes from the file and may be any 64-bit
    // number, so it is compared with what is left before it is used.
    std::optional<std::string_view> bytes(std::uint64_t count) {
        if (bytes_.size() - at_ < count) {
            return std::nullopt;
        }
        std::string_view out = bytes_.substr(at_, count);
        at_ += count;
        return out;
    }
    std::optional<std::string_view> text() {
        const auto length = u64();
        return length ? bytes(*length) : std::nullopt;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

// Reads the fields in the exact order kept_program_bytes writes them; a change to one needs the
// same change to the other.
std::optional<KeptProgram> read_kept_program(std::string_view bytes, std::string_view driver_text,
                                             std::string_view version_text) {
    HeaderReader in(bytes);
    const auto magic = in.bytes(kMagic.size());
    const auto driver = in.text();
    const auto version = in.text();
    const auto hash = in.u64();
    // The reads above go on after one has failed, so their values mean nothing until all of them
    // are tested here. Each optional is tested before it is dereferenced.
    if (!magic || *magic != kMagic || !driver || *driver != driver_text || !version ||
        *version != version_text || !hash) {
        return std::nullopt;
    }
    KeptProgram kept;
    const auto vertex = in.text();
    const auto has_fragment = in.u64();
    const auto fragment = in.text();
    const auto count = in.u64();
    if (!vertex || !has_fragment || *has_fragment > 1 || !fragment || !count) {
        return std::nullopt;
    }
    // Copied into strings, since the views point into the caller's bytes and the result may
    // outlive them.
    kept.key.vertex = std::string(*vertex);
    if (*has_fragment == 1) {
        kept.key.fragment = std::string(*fragment);
    }
    // The count is not used to reserve memory. Each binding takes at least 40 bytes (five 64-bit
    // numbers), so a count too large for the file runs out of bytes and fails inside the loop.
    for (std::uint64_t k = 0; k < *count; ++k) {
        const auto name = in.text();
        const auto group = in.u64();
        const auto binding = in.u64();
        const auto sampler = in.u64();
        const auto kind = in.u64();
        // The numbers are 64 bits wide in the file but narrower in memory, so they are
        // range-checked before the casts below; 2 is the last value of Kind.
        if (!name || !group || !binding || !sampler || !kind || *kind > 2 || *group > UINT32_MAX ||
            *binding > UINT32_MAX || *sampler > UINT32_MAX) {
            return std::nullopt;
        }
        NamedBinding n{{std::string(*name), static_cast<std::uint32_t>(*group),
                        static_cast<std::uint32_t>(*binding), std::nullopt},
                       static_cast<NamedBinding::Kind>(*kind)};
        // Undoes the shift by one made in writing: 0 is no sampler, 1 is sampler binding 0, 4 is
        // sampler binding 3.
        if (*sampler != 0) {
            n.binding.sampler_binding = static_cast<std::uint32_t>(*sampler - 1);
        }
        kept.key.bindings.push_back(std::move(n));
    }
    const auto format = in.u64();
    const auto length = in.u64();
    const auto binary_hash = in.u64();
    // The key's hash is worked out again from the fields just read, so it can only be compared
    // once all the bindings are in.
    if (!format || !length || !binary_hash ||
        *hash != program_key_hash(program_key_text(kept.key))) {
        return std::nullopt;
    }
    // The driver is never handed bytes other than those it gave.
    const auto binary = in.bytes(*length);
    // The binary must end exactly where the file does, so trailing bytes refuse it too. The size
    // limit is there because GL takes a binary's length as a signed 32-bit number.
    if (!binary || !in.at_end() || binary->size() > static_cast<std::size_t>(INT32_MAX) ||
        program_key_hash(*binary) != *binary_hash) {
        return std::nullopt;
    }
    kept.format = *format;
    kept.binary = std::string(*binary);
    return kept;
}

std::uint64_t program_key_hash(std::string_view text) {
    // FNV-1a, 64 bits: the same on every build, unlike std::hash.
    platform::Fnv1a64 hash;
    hash.feed(text);
    return hash.value;
}

// The hash in the file is taken over this text, so a change to its wording or order makes files
// kept earlier unreadable.
std::string program_key_text(const ProgramKey& key) {
    std::string text = "vertex\n" + key.vertex;
    if (key.fragment) {
        text += "\nfragment\n" + *key.fragment;
    }
    text += "\nbindings\n";
    for (const NamedBinding& n : key.bindings) {
        const ShaderBinding& b = n.binding;
        // A storage buffer "lights" in group 0 at binding 2 without a sampler gives the line
        // "lights 0 2 - 1". The sampler binding stands here as it is, without the file's shift by
        // one.
        text += b.name + ' ' + std::to_string(b.group) + ' ' + std::to_string(b.binding) + ' ' +
                (b.sampler_binding ? std::to_string(*b.sampler_binding) : "-") + ' ' +
                std::to_string(static_cast<int>(n.kind)) + '\n';
    }
    return text;
}

std::string kept_program_bytes(const KeptProgram& kept, std::string_view driver,
                               std::string_view version) {
    const ProgramKey& key = kept.key;
    std::string out(kMagic);
    put_text(out, driver);
    put_text(out, version);
    put_u64(out, program_key_hash(program_key_text(key)));
    put_text(out, key.vertex);
    put_u64(out, key.fragment ? 1 : 0);
    // Written even when there is no fragment stage, so the reader meets the same sequence of
    // fields either way.
    put_text(out, key.fragment ? *key.fragment : std::string());
    put_u64(out, key.bindings.size());
    for (const NamedBinding& n : key.bindings) {
        put_text(out, n.binding.name);
        put_u64(out, n.binding.group);
        put_u64(out, n.binding.binding);
        // Widened to 64 bits before the addition, so the largest 32-bit binding does not wrap
        // round to 0, which means no sampler.
        put_u64(out, n.binding.sampler_binding ? std::uint64_t{*n.binding.sampler_binding} + 1 : 0);
        put_u64(out, static_cast<std::uint64_t>(n.kind));
    }
    put_u64(out, kept.format);
    put_u64(out, kept.binary.size());
    put_u64(out, program_key_hash(kept.binary));
    out += kept.binary;
    return out;
}

}  // namespace kr::render::gpu
