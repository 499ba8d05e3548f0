/*
 * Decodes the two record kinds that a plain ByteReader reads outside the typed streams: animation
 * sequences and the closing material list. A sequence is fifteen fixed words followed by eight
 * integer sets, which read_integer_set expands from bit masks to sorted lists. The material list
 * is stored by column, all names first and then one array per property, and is joined into records
 * only once every column has been read. Both readers depend on consuming fields in exact file
 * order, since nothing in the data marks where a field starts. The last two functions interpret
 * material names.
 */
#include "assets/dts_sequence.h"

#include <algorithm>
#include <bit>

#include "assets/dts_stream.h"
#include "assets/layout.h"
#include "platform/ascii.h"

namespace kr::assets {
namespace {

constexpr std::uint32_t kMaxIntegerSetWords = 0x10000;
constexpr std::uint32_t kNoIndex = 0xffffffffu;

// A set of small integers as the file holds it: a word that is ignored, a
// word count, then the words, bit b of word w standing for w * 32 + b.
Result<std::vector<std::uint32_t>> read_integer_set(ByteReader& reader) {
    KR_TRY(ignored, reader.read_u32());
    KR_TRY(words, reader.read_u32());
    if (*words > kMaxIntegerSetWords) {
        return err("implausible integer set size " + std::to_string(*words));
    }
    // The limit above also bounds the result: 0x10000 words can yield at most 2097152 members.
    KR_TRY(bytes, reader.take_bytes(std::uint64_t{4} * *words));
    std::vector<std::uint32_t> out;
    for (std::uint32_t w = 0; w < *words; ++w) {
        const std::uint8_t* p = bytes->data() + 4 * w;
        std::uint32_t word = load_le<std::uint32_t>(p);
        // Takes the lowest set bit, then clears it, so members come out ascending and without
        // duplicates. In word 1 the value 5 has bits 0 and 2 set and yields 32 and 34.
        while (word != 0) {
            const int b = std::countr_zero(word);
            out.push_back(w * 32 + static_cast<std::uint32_t>(b));
            word &= word - 1;
        }
    }
    return out;
}

// A negative or too large index gives an empty name, not an error, so an unnamed sequence still
// loads.
std::string name_at(std::span<const std::string> names, std::int32_t index) {
    if (index < 0 || static_cast<std::uint64_t>(index) >= names.size()) {
        return {};
    }
    return names[static_cast<std::size_t>(index)];
}

}  // namespace

Result<ShapeSequence> read_sequence(ByteReader& reader, std::span<const std::string> names) {
    std::uint32_t w[15];
    for (std::uint32_t& word : w) {
        KR_TRY(v, reader.read_u32());
        word = *v;
    }
    ShapeSequence seq;
    seq.name = name_at(names, static_cast<std::int32_t>(w[0]));
    seq.flags = w[1];
    seq.keyframe_count = static_cast<std::int32_t>(w[2]);
    seq.duration = std::bit_cast<float>(w[3]);
    seq.base_rotation = static_cast<std::int32_t>(w[7]);
    seq.base_translation = static_cast<std::int32_t>(w[8]);
    seq.base_scale = static_cast<std::int32_t>(w[9]);
    seq.base_object_state = static_cast<std::int32_t>(w[10]);
    seq.spare_values = {w[4], w[5], w[6], w[11], w[12], w[13], w[14]};

    // The targets stand in file order. The null entry is a set that is read and dropped: leaving
    // it out of the table would shift every later set by one.
    std::vector<std::uint32_t>* const sets[] = {
        &seq.rotation_set,  &seq.translation_set, &seq.scale_set,     nullptr,
        &seq.spare_sets[0], &seq.visibility_set,  &seq.spare_sets[1], &seq.spare_sets[2],
    };
    for (std::vector<std::uint32_t>* set : sets) {
        KR_TRY(values, read_integer_set(reader));
        if (set != nullptr) {
            *set = std::move(*values);
        }
    }
    return seq;
}

Result<std::vector<ShapeMaterial>> read_dts_materials(ByteReader& reader, std::uint16_t version) {
    KR_TRY(list_version, reader.read_u8());
    if (*list_version != 1) {
        return err("unsupported material list version " + std::to_string(*list_version));
    }
    KR_TRY(count, reader.read_u32());
    // Each material needs at least its name length byte, so a count above the whole input size
    // cannot be real.
    if (*count > reader.size()) {
        return err("implausible material count " + std::to_string(*count));
    }
    std::vector<ShapeMaterial> out;
    for (std::uint32_t i = 0; i < *count; ++i) {
        KR_TRY(length, reader.read_u8());
        KR_TRY(bytes, reader.take_bytes(*length));
        out.push_back({});
        out.back().name =
            latin1_to_string({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    }
    KR_TRY(flags, read_u32_array(reader, *count));
    KR_TRY(first, read_u32_array(reader, *count));
    KR_TRY(second, read_u32_array(reader, *count));
    KR_TRY(third, read_u32_array(reader, *count));
    // Version 25 has one more array between the index columns and the factors. It must be read
    // even though its values are unused, or the factors would be taken from it.
    if (version == 25) {
        KR_TRY(dropped, read_u32_array(reader, *count));
    }
    KR_TRY(factor0, read_u32_array(reader, *count));
    KR_TRY(factor1, read_u32_array(reader, *count));
    // All bits set means no index; any other value, zero included, is kept as an index.
    const auto index = [](std::uint32_t v) -> std::optional<std::uint32_t> {
        if (v == kNoIndex) {
            return std::nullopt;
        }
        return v;
    };
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto& m = out[i];
        m.flags = (*flags)[i];
        m.extra_indices = {index((*first)[i]), index((*second)[i]), index((*third)[i])};
        m.extra_factors = {std::bit_cast<float>((*factor0)[i]),
                           std::bit_cast<float>((*factor1)[i])};
    }
    return out;
}

std::string material_file_name(std::string_view name) {
    const auto cut = name.find_last_of("/\\");
    if (cut == std::string_view::npos) {
        return std::string(name);
    }
    // A name that ends in a separator gives an empty string, as cut + 1 is then the length, which
    // substr accepts.
    return std::string(name.substr(cut + 1));
}

bool is_ifl_material(std::string_view name) {
    constexpr std::string_view kSuffix = ".ifl";
    // The length test must come first, because the subtraction would wrap for a name shorter than
    // the suffix.
    return name.size() >= kSuffix.size() &&
           equals_ignore_ascii_case(name.substr(name.size() - kSuffix.size()), kSuffix);
}

}  // namespace kr::assets
