#include "import/explorer.h"

#include <string>

#include <gtest/gtest.h>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace kr::import {
namespace {

class Explorer : public test::TempDirTest {};

#ifndef _WIN32
TEST_F(Explorer, WithoutTheOpenerInPathItSaysWhatItCouldNotStart) {
    const test::ScopedEnv path("PATH", (dir_ / "empty").string());
    std::filesystem::create_directories(dir_ / "empty");
    const Status opened = open_in_explorer(dir_ / "logs");
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), "cannot open " + (dir_ / "logs").string() +
                                  " with xdg-open: No such file or directory");
}

TEST_F(Explorer, AStartedOpenerIsNotWaitedFor) {
    // A stand-in opener that runs as long as the folder it was given exists:
    // the call returns while it still runs (waiting for it would hang the
    // test), and removing the test's folder afterwards ends it.
    std::filesystem::create_directories(dir_ / "bin");
    write(dir_ / "bin/xdg-open", "#!/bin/sh\nwhile [ -d \"$1\" ]; do sleep 0.05; done\n");
    std::filesystem::permissions(dir_ / "bin/xdg-open", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(dir_ / "logs");
    {
        const test::ScopedEnv path("PATH", (dir_ / "bin").string() + ":/bin:/usr/bin");
        const Status opened = open_in_explorer(dir_ / "logs");
        EXPECT_TRUE(opened.ok()) << opened.error();
    }
}
#endif

}  // namespace
}  // namespace kr::import
