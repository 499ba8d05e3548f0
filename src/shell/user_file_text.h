#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"
#include "platform/version.h"
#include "ron/writer.h"

// The shape every user data file shares: the writer's "#![enable(implicit_some)]"
// line, a "// " header comment line ending in a bare LF, the record
// pretty-printed with CR LF line ends, and a final LF.
namespace kr::shell {

// The product name that every user file's header begins with.
inline constexpr std::string_view kProductName = platform::kProductName;

// The framing around a writer's output: when the output's first line is an
// attribute line ("#![...") the header comment goes after it, else before
// everything. A failed writer leaves the header line and an empty line.
std::string frame_user_file(const kr::Result<std::string>& output, std::string_view header);

// The record written by `write(writer)` into a writer configured by
// ron::user_file_config(), framed with the header; the writer's error when it
// fails. Files on disk are written from this, so that a writer failure never
// replaces a file with a header alone.
template <typename Write>
kr::Result<std::string> render_user_file(Write&& write, std::string_view header) {
    ron::Writer writer(ron::user_file_config());
    KR_CHECK(std::forward<Write>(write)(writer));
    KR_TRY(output, writer.finish());
    return frame_user_file(output, header);
}

// The same text, with a writer failure framed as the header line and an
// empty line.
template <typename Write>
std::string user_file_text(Write&& write, std::string_view header) {
    auto text = render_user_file(std::forward<Write>(write), header);
    if (!text.ok()) {
        return frame_user_file(text, header);
    }
    return std::move(text).value();
}

}  // namespace kr::shell
