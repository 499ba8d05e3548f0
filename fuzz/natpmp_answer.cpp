// Arbitrary bytes as a router's NAT-PMP answer, read as the answer to the
// address request and to a mapping request of port 28000. No read may pass
// the end; a refusal is one line; an answer that reads holds the fields
// where the protocol puts them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "net/nat_pmp.h"

using kr::fuzz::require;

namespace {

template <typename T>
void require_one_line_refusal(const T& result) {
    if (!result) {
        const std::string& text = result.error();
        require(!text.empty() && text.find_first_of("\r\n") == std::string::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exact-size copy, so a read past the end shows up under the sanitizers.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const bool address_answer = kr::net::natpmp_answers(bytes, 0);
    const bool mapping_answer = kr::net::natpmp_answers(bytes, 1);
    require(!(address_answer && mapping_answer));
    require(!address_answer || (size >= 4 && bytes[1] == 128));

    const auto address = kr::net::natpmp_read_external_address(bytes);
    require_one_line_refusal(address);
    if (address) {
        require(size >= 12 && bytes[2] == 0 && bytes[3] == 0);
        require((*address)[0] == bytes[8] && (*address)[3] == bytes[11]);
    }
    const auto mapping = kr::net::natpmp_read_mapping(bytes, 28000);
    require_one_line_refusal(mapping);
    if (mapping) {
        require(size >= 16 && bytes[8] == (28000 >> 8) && bytes[9] == (28000 & 0xff));
        require(mapping->external_port == ((bytes[10] << 8) | bytes[11]));
    }
    return 0;
}
