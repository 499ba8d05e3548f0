#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"
#include "platform/result.h"
#include "shell/user_dir_files.h"

namespace kr::test {

// User files held in memory. Names are found ignoring ASCII case, as the
// real folders are on the game's platform. Every read and create is logged so
// a test can check which files a loader asked for.
class MemoryUserFiles : public shell::UserDirFiles {
public:
    // Adds a file or replaces the bytes of one with the same name.
    void put(std::string_view name, std::string bytes) {
        if (auto* file = find(name)) {
            file->second = std::move(bytes);
        } else {
            files_.emplace_back(std::string(name), std::move(bytes));
        }
    }

    // A file that is listed but cannot be read: read_text gives nothing.
    void put_unreadable(std::string_view name) { unreadable_.emplace_back(name); }

    // Makes every later create_file fail with this text.
    void fail_creates(std::string error) { create_error_ = std::move(error); }

    std::optional<std::string> read_text(std::string_view name) const override {
        reads_.emplace_back(name);
        for (const std::string& u : unreadable_) {
            if (equals_ignore_ascii_case(u, name)) {
                return std::nullopt;
            }
        }
        for (const auto& [file_name, bytes] : files_) {
            if (equals_ignore_ascii_case(file_name, name)) {
                return bytes;
            }
        }
        return std::nullopt;
    }

    kr::Status create_file(std::string_view name, std::string_view bytes) override {
        creates_.emplace_back(name);
        if (create_error_) {
            return kr::err(*create_error_);
        }
        put(name, std::string(bytes));
        return {};
    }

    // The bytes of a file, however it got here.
    std::optional<std::string> bytes_of(std::string_view name) const {
        for (const auto& [file_name, bytes] : files_) {
            if (equals_ignore_ascii_case(file_name, name)) {
                return bytes;
            }
        }
        return std::nullopt;
    }

    const std::vector<std::string>& reads() const { return reads_; }
    const std::vector<std::string>& creates() const { return creates_; }

private:
    std::pair<std::string, std::string>* find(std::string_view name) {
        for (auto& file : files_) {
            if (equals_ignore_ascii_case(file.first, name)) {
                return &file;
            }
        }
        return nullptr;
    }

    std::vector<std::pair<std::string, std::string>> files_;
    std::vector<std::string> unreadable_;
    std::optional<std::string> create_error_;
    mutable std::vector<std::string> reads_;
    std::vector<std::string> creates_;
};

}  // namespace kr::test
