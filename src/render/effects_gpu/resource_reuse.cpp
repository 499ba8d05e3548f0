/*
 * Warms shapes and sprite textures before play, then lets a replacement renderer inherit them. One
 * background job decodes the sprite images while parallel workers build the shape meshes, and both
 * fill the shared texture caches. The calling thread then does the GPU work, shapes first and
 * sprites after the decode job has finished. The shape map and the sprite texture cache decide
 * what is already done, and both also record failures, so a path that failed is not tried again.
 * The handover fills only gaps, so an entry of the new renderer is kept over an old one.
 */
#include "render/effects_gpu/resource_reuse.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/layout.h"
#include "platform/utf8.h"
#include "render/dynamic_draw.h"
#include "render/loadstats/load_stats.h"
#include "render/registry_shape_host.h"
#include "render/render_shared.h"
#include "render/scene/light_map.h"
#include "render/textures/parallel_map.h"
#include "render/textures/texture_arrays.h"
#include "render/textures/texture_caches.h"

namespace kr::render {
namespace {

// Gives no label when statistics are off, so the string is not built for nothing.
std::optional<std::string> count_label(const char* prefix, std::size_t count, const char* suffix,
                                       LoadStats& stats) {
    if (!load_stats_enabled(stats)) {
        return std::nullopt;
    }
    return std::string(prefix) + std::to_string(count) + suffix;
}

// The parsing, mesh building and texture warming of one shape, on a worker.
std::optional<PosedShapeMeshSet> preload_job(const std::filesystem::path& path, bool normal_maps,
                                             TextureCaches& caches, LineSink& lines) {
    RegistryShapeHost host(caches, lines);
    auto built = build_shape_mesh_set(assets::path_to_text(path), host);
    if (!built) {
        return built;
    }
    // Called for their effect on the caches alone, since the results are dropped. Index 0 is
    // skipped, and the size check allows texture_paths to be shorter than textures.
    for (std::size_t i = 1; i < built->set.textures.size(); ++i) {
        mip_tail_get(built->set.textures[i], true, caches);
        if (normal_maps && i < built->set.texture_paths.size() && built->set.texture_paths[i]) {
            if (auto normals = normal_map_get(*built->set.texture_paths[i], 512, caches)) {
                mip_tail_get(*normals, false, caches);
            }
        }
    }
    return built;
}

}  // namespace

void preload_shapes(Renderer& r, const gpu::Device& device, const gpu::Queue& queue,
                    std::span<const std::filesystem::path> shape_paths,
                    std::span<const std::filesystem::path> texture_paths,
                    const std::optional<EffectDefs>& effects) {
    // Copies, because the effects' resources are appended and the shape list is later sorted and
    // trimmed.
    std::vector<std::filesystem::path> shapes(shape_paths.begin(), shape_paths.end());
    std::vector<std::filesystem::path> textures(texture_paths.begin(), texture_paths.end());
    if (effects) {
        for (const ExplosionParams& e : effects->explosion_params) {
            if (!e.resource_path) {
                continue;
            }
            if (e.kind == ExplosionKind::Shape) {
                shapes.push_back(*e.resource_path);
            } else if (e.kind == ExplosionKind::Texture) {
                textures.push_back(*e.resource_path);
            }
        }
        for (const ParticleParams& p : effects->particle_params) {
            textures.push_back(p.texture);
        }
    }

    TextureCaches& caches = r.shared->textures;
    LineSink& lines = r.shared->lines;
    LoadStats& stats = r.shared->load_stats;
    // The sprite textures are decoded and their mip tails built on workers
    // of their own while the shapes are built and uploaded; only their
    // uploads wait for the shapes'.
    std::vector<std::string> sprite_keys;
    std::vector<std::filesystem::path> sprite_files;
    for (const std::filesystem::path& p : textures) {
        // The key must be the same text that sprite_texture looks up, or the check below would
        // miss textures already cached. Recorded misses count as cached too.
        const std::string key = assets::path_to_text(p);
        if (r.sprites.texture_cache.contains(key)) {
            continue;
        }
        const std::string name = assets::path_to_text(p.filename());
        // The same conditions under which sprite_texture looks for an image. A path rejected here
        // gets no cache entry and no warning until something asks for it.
        if (!p.has_parent_path() || name.empty() || !is_valid_utf8(name)) {
            continue;
        }
        if (auto file = split_texture_name(p.parent_path(), name)) {
            // A path listed twice is pushed twice. That is harmless, as the second sprite_texture
            // call finds the entry made by the first.
            sprite_keys.push_back(key);
            sprite_files.push_back(*file);
        }
    }
    // The job refers to the local key and file lists, so neither may change before wait returns.
    // It shares the caches and the line sink with the shape workers running meanwhile, but has a
    // host of its own.
    ConcurrentJob sprite_decode([&caches, &lines, &sprite_keys, &sprite_files] {
        load_textures_parallel(sprite_files, caches);
        RegistryShapeHost host(caches, lines);
        std::vector<SharedPixels> layers;
        for (const std::string& key : sprite_keys) {
            const std::filesystem::path p = assets::text_to_path(key);
            if (auto layer = find_registered_texture(host, p.parent_path(),
                                                     assets::path_to_text(p.filename()))) {
                layers.push_back(std::move(*layer));
            }
        }
        mip_tails(layers, LayerFormat::rgba8unorm_srgb, caches);
    });

    std::vector<std::optional<PosedShapeMeshSet>> built;
    {
        // The count is taken before duplicates and known shapes are dropped, so it can exceed the
        // number built.
        const Stopwatch watch =
            Stopwatch::with_label(count_label("preload: ", shapes.size(), " shapes", stats), stats);
        // Sorting brings equal paths together, which unique needs because it compares neighbours
        // only. From the end of this trimming on, shapes must keep its order, since built[i] is
        // read as the result for shapes[i].
        std::sort(shapes.begin(), shapes.end());
        shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
        std::erase_if(shapes,
                      [&](const std::filesystem::path& p) { return r.shape_map.contains(p); });
        const bool normal_maps = r.shapes.normal_maps;
        built =
            parallel_map(shapes, [normal_maps, &caches, &lines](const std::filesystem::path& p) {
                return preload_job(p, normal_maps, caches, lines);
            });
    }
    {
        const Stopwatch watch = Stopwatch::with_label(
            load_stats_enabled(stats) ? std::optional<std::string>("preload: shape uploads")
                                      : std::nullopt,
            stats);
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            if (!built[i]) {
                // A failed shape is recorded as none, which keeps later preloads from retrying it,
                // and a mesh left under the same path is removed so the two maps agree.
                r.shape_map[shapes[i]] = std::nullopt;
                r.dynamic_meshes.erase(shapes[i]);
                continue;
            }
            r.shape_map[shapes[i]] = add_dynamic_mesh(r, queue, shapes[i], *built[i]);
        }
    }
    {
        const Stopwatch watch = Stopwatch::with_label(
            count_label("preload: ", textures.size(), " sprite textures", stats), stats);
        // The uploads read what the job put in the caches, so they wait for it. The stopwatch is
        // already running, so its time includes any wait.
        sprite_decode.wait();
        RegistryShapeHost host(caches, lines);
        for (const std::string& key : sprite_keys) {
            sprite_texture(r.sprites, device, queue, host, caches, key);
        }
        log_texture_cache_stats(caches, stats);
    }
}

bool renderers_compatible(const Renderer& a, const Renderer& b) {
    const RenderSettings& x = a.settings;
    const RenderSettings& y = b.settings;
    // The graphics extras are compared through their settings key, not field by field.
    const auto key = [](const GraphicsExtras& e) { return scene::render_settings_key(e); };
    return a.output_format == b.output_format && x.anisotropy == y.anisotropy &&
           x.mip_reduction == y.mip_reduction && x.sky_mip_reduction == y.sky_mip_reduction &&
           x.tex_detail == y.tex_detail && key(x.graphics) == key(y.graphics);
}

void reuse_renderer_resources(Renderer& new_renderer, Renderer&& old_renderer) {
    // Taking the content into a local ends its life at either return, whether or not anything was
    // handed over.
    Renderer old = std::move(old_renderer);
    if (!renderers_compatible(new_renderer, old)) {
        return;
    }
    Renderer& to = new_renderer;
    for (auto& [path, info] : old.shape_map) {
        if (to.shape_map.contains(path)) {
            continue;
        }
        // Failed shapes are carried over as none and have no mesh to move. For example, with a and
        // b in the old map and b in the new one, only a is taken.
        to.shape_map.emplace(path, info);
        if (auto it = old.dynamic_meshes.find(path); it != old.dynamic_meshes.end()) {
            to.dynamic_meshes.insert_or_assign(path, std::move(it->second));
        }
    }
    adopt_sprite_textures(to.sprites, std::move(old.sprites));
}

}  // namespace kr::render
