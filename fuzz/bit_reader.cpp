// Drives the bit reader and the tagged-text reader with arbitrary bytes: the
// first byte picks a sequence of reads, the rest is the stream. Checks that a
// failed read never runs past the end and that what was read re-encodes to a
// stream that reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "net/tagged_text.h"
#include "platform/bits.h"
#include "platform/utf8.h"

namespace {

using kr::fuzz::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::uint8_t script = data[0];
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data + 1, data + size);
    kr::platform::BitReader reader(bytes);
    kr::net::TextTable table;
    std::vector<std::uint64_t> varints;
    std::vector<std::string> tagged;

    for (int step = 0; step < 4096 && reader.bits_available() > 0; ++step) {
        const std::uint64_t before = reader.position();
        const std::uint32_t op = (script >> ((step % 4) * 2)) & 3;
        switch (op) {
            case 0: {
                const std::uint32_t n = static_cast<std::uint32_t>(before % 67);
                const auto v = reader.read_bits(n);
                if (v) {
                    require(n <= 64 && (n == 64 || (*v >> n) == 0));
                } else {
                    require(reader.position() == before);
                }
                break;
            }
            case 1: {
                const auto v = reader.read_varint();
                if (v) {
                    varints.push_back(*v);
                }
                break;
            }
            case 2: {
                const auto n = reader.read_varint_count();
                if (n) {
                    require(*n <= reader.bits_available() / 8);
                    const auto text = reader.read_text(*n);
                    require(text.ok() && kr::is_valid_utf8(*text));
                }
                break;
            }
            default: {
                const auto t = kr::net::read_tagged_text(reader, table);
                if (t) {
                    require(kr::is_valid_utf8(t->text));
                    if (t->from_table) {
                        tagged.push_back(t->text);
                    }
                }
                require(table.texts.size() <= kr::net::kMaxTableTexts);
                break;
            }
        }
        require(reader.position() <= static_cast<std::uint64_t>(bytes.size()) * 8);
        if (reader.position() == before) {
            script = static_cast<std::uint8_t>(script * 5 + 1);
            if (reader.bits_available() > 0) {
                (void)reader.read_bit();
            }
        }
    }

    // The tagged texts, written again through a fresh table, read back the same.
    kr::platform::BitWriter again;
    kr::net::TextTable write_table;
    for (const std::string& t : tagged) {
        require(kr::net::write_tagged_text(again, write_table, t).ok());
    }
    const std::vector<std::uint8_t> out = again.finish_bits();
    kr::platform::BitReader back(out);
    kr::net::TextTable read_table;
    for (const std::string& t : tagged) {
        const auto got = kr::net::read_tagged_text(back, read_table);
        require(got.ok() && got->text == t && got->from_table);
    }
    require(back.bits_available() < 8);

    // The varints, written again after an odd bit so that no unit is aligned,
    // read back the same.
    kr::platform::BitWriter units;
    units.write_bit(true);
    for (const std::uint64_t v : varints) {
        units.write_varint(v);
    }
    const std::vector<std::uint8_t> unit_bytes = units.finish_bits();
    kr::platform::BitReader unit_reader(unit_bytes);
    require(unit_reader.read_bit().ok());
    for (const std::uint64_t v : varints) {
        const auto got = unit_reader.read_varint();
        require(got.ok() && *got == v);
    }
    return 0;
}
