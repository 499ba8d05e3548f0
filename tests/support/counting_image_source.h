/*
 * Counts picture reads per path and hands them on to a real decoder, so a test can tell from
 * reads() and total_reads() whether a file was read again. One mutex guards the counts, also in
 * the const readers.
 */
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "render/textures/image_source.h"

namespace kr::test {

// The real decoder, counting the files it is asked to read.
class CountingImageSource final : public render::ImageSource {
public:
    Result<assets::Picture> read_picture(const std::filesystem::path& path) override {
        {
            // Counted before decoding, so a failed read counts too. The block ends the lock first,
            // which lets decodes overlap.
            const std::lock_guard<std::mutex> lock(mutex_);
            ++reads_[path.native()];
        }
        return real_.read_picture(path);
    }
    int reads(const std::filesystem::path& path) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto it = reads_.find(path.native());
        return it == reads_.end() ? 0 : it->second;
    }
    int total_reads() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& [path, count] : reads_) {
            n += count;
        }
        return n;
    }

private:
    render::DecodingImageSource real_;
    mutable std::mutex mutex_;
    std::map<std::filesystem::path::string_type, int> reads_;
};

}  // namespace kr::test
