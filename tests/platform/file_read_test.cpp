#include "platform/file_read.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_write.h"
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

// A file past the first read's size, an empty one, and one whose size the
// system reports as 0 while it has bytes.
TEST_F(FileRead, ReadsFilesOfAnySizeTheSystemReports) {
    std::string large(200 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 131 % 251);
    }
    write(dir_ / "large.bin", large);
    write(dir_ / "empty.bin", "");
    const auto read_large = read_whole_file(dir_ / "large.bin");
    ASSERT_TRUE(read_large.ok()) << read_large.error();
    EXPECT_EQ(*read_large, large);
    const auto read_empty = read_whole_file(dir_ / "empty.bin");
    ASSERT_TRUE(read_empty.ok()) << read_empty.error();
    EXPECT_EQ(*read_empty, "");
    if (fs::exists("/proc/self/status")) {
        const auto status = read_whole_file("/proc/self/status");
        ASSERT_TRUE(status.ok()) << status.error();
        EXPECT_NE(status->find("Name:"), std::string::npos);
    }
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

// A name outside ASCII (UTF-16 on Windows, bytes elsewhere): the file opens
// by its path, the path's text is its UTF-8, and a missing file is null with
// errno set.
TEST_F(FileRead, OpensAndNamesAPathOfAnyCharacters) {
    const std::string name = "M\xc3\xbcller \xce\xa9.wav";
    const fs::path path = dir_ / fs::path(std::u8string(name.begin(), name.end()));
    std::FILE* out = open_for_writing(path);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite("RIFF", 1, 4, out), 4u);
    EXPECT_EQ(std::fclose(out), 0);

    std::FILE* in = open_for_reading(path);
    ASSERT_NE(in, nullptr);
    char bytes[8] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, in), 4u);
    std::fclose(in);
    EXPECT_EQ(std::string(bytes), "RIFF");
    EXPECT_EQ(path_text(path.filename()), name);

    errno = 0;
    EXPECT_EQ(open_for_reading(dir_ / "missing.wav"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace kr::platform
