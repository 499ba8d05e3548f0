#include "platform/version.h"

#include <gtest/gtest.h>

namespace kr::platform {
namespace {

// The build system and the program must name one version.
TEST(Version, IsTheProjectVersionOfTheBuild) {
    EXPECT_EQ(kVersion, KR_PROJECT_VERSION);
}

}  // namespace
}  // namespace kr::platform
