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
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return kr::err(reason(errno, "cannot be opened"));
    }
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return kr::err(reason(errno, "cannot be read"));
    }
    return bytes;
}

}  // namespace kr::platform
