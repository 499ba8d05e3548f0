#include "platform/file_read.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kr::platform {
namespace {

namespace fs = std::filesystem;

class FileRead : public test::TempDirTest {};

TEST_F(FileRead, ReadsEveryByteOfAFile) {
    const std::string bytes("a\0b\r\n\xff", 6);
    write(dir_ / "f.bin", bytes);
    const auto read = read_whole_file(dir_ / "f.bin");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, bytes);
}

// What is not a readable file is an error, never an exception.
TEST_F(FileRead, RefusesAFolderAndAMissingFile) {
    fs::create_directory(dir_ / "folder");
    const auto folder = read_whole_file(dir_ / "folder");
    ASSERT_FALSE(folder.ok());
    EXPECT_FALSE(folder.error().empty());
    const auto missing = read_whole_file(dir_ / "missing.ron");
    ASSERT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error().empty());
}

}  // namespace
}  // namespace kr::platform
