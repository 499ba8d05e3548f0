#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "render/shape_mesh_set.h"

namespace kr::test {

// A texture registry that knows only the names it is given: a texture name
// (any letter case, a known image extension or none) in any folder stands
// for dir/<name>.png when listed, and decodes to a buffer of its own,
// handed out once per file however often it is asked for. Records every
// call and every warning line.
class RecordingShapeHost : public render::ShapeLoadHost {
public:
    // Names the registry finds, lower-cased, without extension.
    std::vector<std::string> known;
    // Files that resolve but fail to decode.
    std::vector<std::string> undecodable;

    std::vector<std::string> warnings;
    std::vector<std::filesystem::path> preloaded;
    std::vector<std::filesystem::path> decoded;  // every decoded_texture call

    render::SharedPixels default_handle =
        std::make_shared<const std::vector<std::uint8_t>>(4, std::uint8_t{255});

    std::optional<std::filesystem::path> texture_file(const std::filesystem::path& dir,
                                                      std::string_view name) override {
        std::string stem = to_ascii_lower(name);
        for (std::string_view ext : {".png", ".jpg", ".bmp", ".gif"}) {
            if (stem.size() > ext.size() && stem.ends_with(ext)) {
                stem.resize(stem.size() - ext.size());
                break;
            }
        }
        if (std::find(known.begin(), known.end(), stem) == known.end()) {
            return std::nullopt;
        }
        return dir / (stem + ".png");
    }

    void preload_textures(const std::vector<std::filesystem::path>& files) override {
        preloaded.insert(preloaded.end(), files.begin(), files.end());
    }

    std::optional<render::SharedPixels> decoded_texture(
        const std::filesystem::path& file) override {
        decoded.push_back(file);
        const std::string stem = file.stem().string();
        if (std::find(undecodable.begin(), undecodable.end(), stem) != undecodable.end()) {
            return std::nullopt;
        }
        auto& h = handles_[file.generic_string()];
        if (!h) {
            h = std::make_shared<const std::vector<std::uint8_t>>(stem.begin(), stem.end());
        }
        return h;
    }

    render::SharedPixels default_texture() override { return default_handle; }

    void warn(std::string_view line) override { warnings.emplace_back(line); }

private:
    std::map<std::string, render::SharedPixels> handles_;
};

}  // namespace kr::test
