/*
 * Provides two line sinks, each guarded by its own mutex: one writes straight to standard error,
 * the other gathers lines for a later reader.
 */
#include "render/line_sink.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace kr::render {

namespace {

class StandardErrorLines final : public LineSink {
public:
    void write_line(std::string_view line) override {
        std::string whole(line);
        whole += '\n';
        const std::lock_guard<std::mutex> lock(mutex_);
        std::fwrite(whole.data(), 1, whole.size(), stderr);
        std::fflush(stderr);
    }

private:
    std::mutex mutex_;
};

}  // namespace

LineSink& standard_error_lines() {
    static StandardErrorLines lines;
    return lines;
}

void KeptLines::write_line(std::string_view line) {
    const std::lock_guard<std::mutex> lock(mutex_);
    lines_.emplace_back(line);
}

std::vector<std::string> KeptLines::take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    // The exchange leaves an empty vector behind, so a second take with no write between returns
    // nothing.
    return std::exchange(lines_, {});
}

}  // namespace kr::render
