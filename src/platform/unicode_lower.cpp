#include "platform/unicode_lower.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include "platform/ascii.h"

namespace kr::platform {

UnicodeLower::UnicodeLower() {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    map_ = U_FAILURE(status) ? nullptr : map;
}

UnicodeLower::~UnicodeLower() {
    if (map_ != nullptr) {
        ucasemap_close(static_cast<UCaseMap*>(map_));
    }
}

std::optional<std::string> UnicodeLower::operator()(std::string_view text) const {
    if (map_ == nullptr) {
        return std::nullopt;
    }
    // The root locale lower-cases ASCII as ASCII: A to Z alone change, and
    // no ASCII letter maps beyond ASCII. Most names are ASCII.
    if (std::all_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return to_ascii_lower(text);
    }
    auto* map = static_cast<const UCaseMap*>(map_);
    std::string out(text.size() + 16, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            ucasemap_utf8ToLower(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                 static_cast<int32_t>(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.assign(static_cast<std::size_t>(length), '\0');
            continue;
        }
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        out.resize(static_cast<std::size_t>(length));
        return out;
    }
    return std::nullopt;
}

std::string UnicodeLower::or_same(std::string_view text) const {
    std::optional<std::string> out = (*this)(text);
    return out ? std::move(*out) : std::string(text);
}

}  // namespace kr::platform
