/*
 * Places the header comment in a writer's output; a failed writer counts as empty text, so header
 * "h" gives "// h" and two LFs.
 */
#include "shell/user_file_text.h"

namespace kr::shell {

std::string frame_user_file(const kr::Result<std::string>& output, std::string_view header) {
    const std::string_view text = output.ok() ? std::string_view(*output) : std::string_view();
    std::string file;
    file.reserve(text.size() + header.size() + 8);
    // A CR before this LF stays with the first line, which so keeps its own line end.
    const std::size_t lf = text.find('\n');
    if (text.starts_with("#![") && lf != std::string_view::npos) {
        file += text.substr(0, lf);
        file += '\n';
        file += "// ";
        file += header;
        file += '\n';
        file += text.substr(lf + 1);
    } else {
        file += "// ";
        file += header;
        file += '\n';
        file += text;
    }
    file += '\n';
    return file;
}

}  // namespace kr::shell
