#pragma once

// Loading a mission's moving shapes and sprite textures ahead of play, and
// handing them from a renderer to the one that replaces it.

#include <filesystem>
#include <optional>
#include <span>

#include "render/effect_defs.h"
#include "render/renderer.h"

namespace kr::render {

// Every loadable shape of the list (and of the explosions of `effects`) in
// the shape map, and every sprite texture on the GPU; what is there already
// costs nothing.
void preload_shapes(Renderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                    std::span<const std::filesystem::path> shape_paths,
                    std::span<const std::filesystem::path> texture_paths,
                    const std::optional<EffectDefs>& effects);

// Whether two renderers were made for the same textures and pipelines.
bool renderers_compatible(const Renderer& a, const Renderer& b);

// Moves the old renderer's shapes and sprite textures into the new one when
// the two are compatible; the old renderer is released either way.
void reuse_renderer_resources(Renderer& new_renderer, Renderer&& old_renderer);

}  // namespace kr::render
