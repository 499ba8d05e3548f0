#include "platform/file_read.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <system_error>

namespace kr::platform {

namespace {

// The first read's size when the system gives no size (or 0, as a /proc
// file does), and the largest size trusted for the first read.
constexpr std::size_t kFirstRead = 64 * 1024;
constexpr std::uintmax_t kFirstReadLimit = std::uintmax_t{1} << 30;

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
    // One read for a file of the size the system reports; a file that
    // grows meanwhile, or reports no size (a pipe, a /proc file), takes
    // further reads into a buffer that doubles.
    const std::uintmax_t reported = std::filesystem::file_size(path, ec);
    std::size_t room = ec || reported == 0 || reported > kFirstReadLimit
                           ? kFirstRead
                           : static_cast<std::size_t>(reported) + 1;
    std::string bytes;
    std::size_t length = 0;
    try {
        for (;;) {
            bytes.resize(length + room);
            in.read(bytes.data() + length, static_cast<std::streamsize>(room));
            length += static_cast<std::size_t>(in.gcount());
            if (!in) {
                break;
            }
            room = length;
        }
        if (in.bad()) {
            return kr::err(reason(errno, "cannot be read"));
        }
    } catch (const std::ios_base::failure&) {
        return kr::err(reason(errno, "cannot be read"));
    }
    bytes.resize(length);
    return bytes;
}

std::FILE* open_for_reading(const std::filesystem::path& path) {
#ifdef _WIN32
    return ::_wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

std::string path_text(const std::filesystem::path& path) {
    const auto utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

}  // namespace kr::platform
