#include "platform/os_info.h"

#include <cctype>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_read.h"

namespace kr::platform {
namespace {

TEST(OsInfo, NamesTheRunningSystemInLowerCase) {
    OsInfo info = os_info();
    ASSERT_FALSE(info.os.empty());
    ASSERT_FALSE(info.arch.empty());
    for (char c : info.os) {
        EXPECT_FALSE(std::isupper(static_cast<unsigned char>(c))) << info.os;
    }
#ifdef __linux__
    EXPECT_EQ(info.os, "linux");
#elif defined(_WIN32)
    // The crash report's header names the system by this.
    EXPECT_EQ(info.os, "windows");
#endif
#if defined(__x86_64__)
    EXPECT_EQ(info.arch, "x86_64");
#endif
}

// The crash report's header names the version beside the system: the
// kernel release on Linux, major.minor.build on Windows (Wine reports the
// version its prefix plays).
TEST(OsInfo, GivesTheRunningSystemsVersion) {
    const OsInfo info = os_info();
#ifdef __linux__
    const auto release = read_whole_file("/proc/sys/kernel/osrelease");
    ASSERT_TRUE(release.ok()) << release.error();
    EXPECT_EQ(info.version + "\n", *release);
#elif defined(_WIN32)
    EXPECT_TRUE(std::regex_match(info.version, std::regex("[1-9][0-9]*\\.[0-9]+\\.[0-9]+")))
        << info.version;
#else
    EXPECT_FALSE(info.version.empty());
#endif
}

}  // namespace
}  // namespace kr::platform
