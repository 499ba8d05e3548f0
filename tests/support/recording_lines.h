#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "render/line_sink.h"

namespace kr::test {

// The renderer's diagnostic lines, kept in the order they came.
class RecordingLines final : public render::LineSink {
public:
    void write_line(std::string_view line) override {
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.emplace_back(line);
    }
    std::vector<std::string> lines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

}  // namespace kr::test
