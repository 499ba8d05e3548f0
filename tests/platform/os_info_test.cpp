#include "platform/os_info.h"

#include <cctype>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kr::platform
