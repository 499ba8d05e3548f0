#include "import/script_text.h"

namespace kr::import {

DecodedScriptText decode_script_text(std::span<const std::uint8_t> bytes) {
    (void)bytes;
    return {};
}

}  // namespace kr::import
