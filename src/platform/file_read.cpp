#include "platform/file_read.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kr::platform {

namespace {

std::string reason(int error, const char* fallback) {
    return error != 0 ? std::error_code(error, std::generic_category()).message()
                      : std::string(fallback);
}

}  // namespace

kr::Result<std::string> read_whole_file(const std::filesystem::path& path) {
    // A folder opens like a file here, and the library reports the failed
    // read of one by throwing, so it is refused first.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        return kr::err(reason(EISDIR, "cannot be read"));
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return kr::err(reason(errno, "cannot be opened"));
    }
    try {
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (in.bad()) {
            return kr::err(reason(errno, "cannot be read"));
        }
        return bytes;
    } catch (const std::ios_base::failure&) {
        return kr::err(reason(errno, "cannot be read"));
    }
}

}  // namespace kr::platform
