#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/running_program.h"

namespace kr::test {

// Why a test that makes names differing only in letter case is skipped on
// Windows, whose file systems (and Wine's) fold case: the second name would
// be the first file again.
inline constexpr const char* kNeedsCaseKeptApart =
    "needs a file system that keeps names differing in case apart";

// A test whose files live in a fresh folder of their own, named after the
// test and the process so that parallel test runs never share one, and
// removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("kr_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(platform::process_id()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(dir_, ec);
    }

    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::filesystem::path dir_;
};

}  // namespace kr::test
