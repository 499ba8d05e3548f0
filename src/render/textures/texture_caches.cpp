/*
 * Serves colour layers, normal maps and mip tails from three maps, making an entry when it is
 * first asked for. A request finds or adds a shared slot under the map's mutex, lets the mutex go,
 * and only then fills the slot or waits for it, so a slow decode delays only those who want that
 * entry. Failed decodes and absent normal maps are stored like any other value and last until a
 * trim. Mip entries hold a reference to their source layer, which is why the trim must empty them
 * before it looks at the colour layers.
 */
#include "render/textures/texture_caches.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "assets/image_resample.h"
#include "assets/layout.h"
#include "platform/ascii.h"
#include "platform/file_read.h"
#include "render/textures/mip_chain.h"

namespace kr::render {

namespace {

// A cell filled once: the first thread to ask runs the loader, others asking
// meanwhile wait for it, and the value never changes afterwards. Registries
// hold slots by shared reference so that a lookup can wait on one with the
// registry unlocked.
template <typename T>
class Slot {
public:
    // A loader that returns an error still fills the slot, so the error is kept and not retried. A
    // loader that throws leaves `once_` unset, and the next caller runs its own loader. The
    // reference returned is valid only as long as the slot, so callers keep a shared pointer to it
    // while they copy the value.
    template <typename Loader>
    const T& get(Loader&& loader) {
        std::call_once(once_, [&] {
            value_.emplace(loader());
            // Stored after the value is in place; the release pairs with the acquire in
            // `complete_value`, so a thread that reads true also sees the finished value.
            complete_.store(true, std::memory_order_release);
        });
        return *value_;
    }

    // The value when it is there; none while it is still being made.
    const T* complete_value() const {
        return complete_.load(std::memory_order_acquire) ? &*value_ : nullptr;
    }

private:
    std::once_flag once_;
    std::optional<T> value_;
    std::atomic<bool> complete_{false};
};

using LayerSlot = Slot<Result<SharedPixels>>;
using NormalSlot = Slot<std::optional<SharedPixels>>;
using MipSlot = Slot<SharedPixels>;

// A path as the registries compare it: its components joined by '/', with
// '\' read as a separator too, empty and "." components left out (a leading
// "." kept) and a leading separator kept as the root.
std::string path_key(const std::filesystem::path& path) {
    const std::string text = platform::path_text(path);
    std::string key;
    // Any run of leading separators becomes one "/", since the empty parts between them are
    // dropped below.
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) {
        key = "/";
    }
    bool first = true;
    std::size_t i = 0;
    while (i <= text.size()) {
        std::size_t end = text.find_first_of("/\\", i);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view part(text.data() + i, end - i);
        // "a\.\b//c" gives "a/b/c". A "." survives only as the first component of a path without a
        // root, so "./a" and "a" are different keys, while "/./a" becomes "/a".
        if (!part.empty() && (part != "." || (first && key.empty()))) {
            if (!first) {
                key += '/';
            }
            key.append(part);
            first = false;
        }
        i = end + 1;
    }
    return key;
}

// The edge is part of the key, so one file asked for at two sizes has two entries.
struct NormalKey {
    std::string path;
    std::uint32_t edge = 0;
    bool operator==(const NormalKey&) const = default;
};
struct NormalKeyHash {
    std::size_t operator()(const NormalKey& k) const {
        return std::hash<std::string>()(k.path) ^ (std::hash<std::uint32_t>()(k.edge) * 31);
    }
};

// Layers are told apart by buffer address, not by content: equal bytes in two buffers get two
// tails.
struct MipKey {
    const void* buffer = nullptr;
    std::uint8_t srgb = 0;
    bool operator==(const MipKey&) const = default;
};
struct MipKeyHash {
    std::size_t operator()(const MipKey& k) const {
        return std::hash<const void*>()(k.buffer) ^ k.srgb;
    }
};
struct MipEntry {
    // Keeps the source, and so the address in the key, alive with the entry.
    SharedPixels source;
    std::shared_ptr<MipSlot> slot;
};

SharedPixels filled_layer(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    std::vector<std::uint8_t> bytes(kLayerBytes);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        bytes[i] = r;
        bytes[i + 1] = g;
        bytes[i + 2] = b;
        bytes[i + 3] = a;
    }
    return share_pixels(std::move(bytes));
}

Result<SharedPixels> load_layer(ImageSource& source, const std::filesystem::path& path) {
    KR_TRY(picture, source.read_picture(path));
    // Turned down before resampling, which needs at least one source pixel; the text is cached as
    // this file's error.
    if (picture->width == 0 || picture->height == 0) {
        return err("the image has no pixels");
    }
    assets::RgbaImage layer = assets::resample_to_rgba8(*picture, kLayerSize, kLayerSize);
    return share_pixels(std::move(layer.pixels));
}

// "{stem}.normal.png" in place of the path's last component; none when the
// path has no last component.
std::optional<std::filesystem::path> normal_map_path(const std::filesystem::path& path) {
    const std::filesystem::path name = path.filename();
    // A path ending in a separator has an empty filename. Otherwise "textures/rock.png" leads to
    // "textures/rock.normal.png".
    if (name.empty() || name == "." || name == "..") {
        return std::nullopt;
    }
    std::filesystem::path stem = name.stem();
    stem += ".normal.png";
    return path.parent_path() / stem;
}

std::optional<SharedPixels> load_normal_map(ImageSource& source, const std::filesystem::path& path,
                                            std::uint32_t edge) {
    const std::optional<std::filesystem::path> file = normal_map_path(path);
    if (!file) {
        return std::nullopt;
    }
    Result<assets::Picture> picture = source.read_picture(*file);
    // An unreadable file and an empty picture both count as no normal map. That answer fills the
    // slot too, so the disk is not asked again before a trim.
    if (!picture || picture->width == 0 || picture->height == 0) {
        return std::nullopt;
    }
    assets::RgbaImage map =
        assets::resample_to_rgba8(*picture, edge, edge, assets::ResampleFilter::triangle);
    return share_pixels(std::move(map.pixels));
}

}  // namespace

// Each mutex guards the map declared after it, and no function here holds two of them at once.
// `source` has no lock: loaders run on several threads, so `read_picture` must stand concurrent
// calls.
struct TextureCaches::State {
    explicit State(ImageSource& s) : source(s) {}

    ImageSource& source;

    std::mutex layers_mutex;
    std::unordered_map<std::string, std::shared_ptr<LayerSlot>> layers;

    std::mutex normals_mutex;
    std::unordered_map<NormalKey, std::shared_ptr<NormalSlot>, NormalKeyHash> normals;

    std::mutex mips_mutex;
    std::unordered_map<MipKey, MipEntry, MipKeyHash> mips;
};

TextureCaches::TextureCaches(ImageSource& source) : state_(std::make_unique<State>(source)) {}
// Defined here because destroying the `unique_ptr` needs `State` to be a complete type.
TextureCaches::~TextureCaches() = default;

namespace {

// The slot of a key, made when it is new; the map's lock is held for the map
// operation only.
template <typename Map, typename Key>
auto slot_of(std::mutex& mutex, Map& map, Key&& key) {
    const std::lock_guard<std::mutex> lock(mutex);
    // A new key gets a null pointer from `operator[]`, which marks it as needing a slot.
    auto& slot = map[std::forward<Key>(key)];
    if (!slot) {
        slot = std::make_shared<typename std::decay_t<decltype(slot)>::element_type>();
    }
    // Returned by value: the caller's own reference keeps the slot alive even if a trim drops the
    // entry while it is being filled.
    return slot;
}

// The eviction step of the trim; the caller holds the registry's lock.
void evict_unused_textures(std::unordered_map<std::string, std::shared_ptr<LayerSlot>>& layers) {
    for (auto it = layers.begin(); it != layers.end();) {
        const Result<SharedPixels>* value = it->second->complete_value();
        // A count of 1 is the registry's own reference. A null value means the entry is still
        // being made, and it is kept so that later requests join that decode.
        const bool unused = value != nullptr && (!value->ok() || value->value().use_count() < 2);
        it = unused ? layers.erase(it) : std::next(it);
    }
}

}  // namespace

Result<SharedPixels> texture_registry_get(const std::filesystem::path& path,
                                          TextureCaches& caches) {
    TextureCaches::State& s = caches.state();
    // The key only finds the slot; the loader opens `path` as the first caller spelled it.
    const std::shared_ptr<LayerSlot> slot = slot_of(s.layers_mutex, s.layers, path_key(path));
    return slot->get([&] { return load_layer(s.source, path); });
}

std::optional<SharedPixels> normal_map_get(const std::filesystem::path& path, std::uint32_t edge,
                                           TextureCaches& caches) {
    TextureCaches::State& s = caches.state();
    const std::shared_ptr<NormalSlot> slot =
        slot_of(s.normals_mutex, s.normals, NormalKey{path_key(path), edge});
    return slot->get([&] { return load_normal_map(s.source, path, edge); });
}

SharedPixels mip_tail_get(const SharedPixels& layer, bool srgb, TextureCaches& caches) {
    TextureCaches::State& s = caches.state();
    std::shared_ptr<MipSlot> slot;
    {
        const std::lock_guard<std::mutex> lock(s.mips_mutex);
        MipEntry& entry = s.mips[MipKey{layer.get(), static_cast<std::uint8_t>(srgb ? 1 : 0)}];
        if (!entry.slot) {
            // Source and slot are set under one lock, so the address in the key cannot be reused
            // by another buffer while the entry exists.
            entry.source = layer;
            entry.slot = std::make_shared<MipSlot>();
        }
        slot = entry.slot;
    }
    return slot->get([&] {
        const std::vector<std::uint8_t> chain =
            build_mip_chain(*layer, kLayerSize, srgb ? ChannelMode::srgb : ChannelMode::linear);
        // The chain starts with level 0, which the layer already holds, so its bytes are skipped.
        // Past the first 1,048,576 bytes, the levels from 256 x 256 down to 1 x 1 take 349,524.
        return share_pixels(std::vector<std::uint8_t>(
            chain.begin() + static_cast<std::ptrdiff_t>(layer->size()), chain.end()));
    });
}

void load_textures_parallel(std::span<const std::filesystem::path> paths, TextureCaches& caches,
                            std::size_t parallelism) {
    std::vector<std::filesystem::path> distinct;
    std::unordered_set<std::string> seen;
    for (const std::filesystem::path& path : paths) {
        // Compares keys and not raw paths, so "a/b.png" and "a//b.png" go in once and no worker
        // sits waiting on another's slot.
        if (seen.insert(path_key(path)).second) {
            distinct.push_back(path);
        }
    }
    parallel_map(
        std::span<const std::filesystem::path>(distinct),
        [&](const std::filesystem::path& path) {
            (void)texture_registry_get(path, caches);
            // `parallel_map` collects a value per item and cannot collect void, so a dummy is
            // returned. The layer or error is already in the registry.
            return 0;
        },
        parallelism);
}

void trim_texture_caches(TextureCaches& caches) {
    TextureCaches::State& s = caches.state();
    {
        const std::lock_guard<std::mutex> lock(s.normals_mutex);
        // Unfinished entries go as well: threads filling or awaiting them hold the slot
        // themselves, but a later request starts over.
        s.normals.clear();
    }
    {
        const std::lock_guard<std::mutex> lock(s.mips_mutex);
        // Must come before the eviction: each entry's `source` counts as a user of its layer, so a
        // layer with a tail would have a count of at least 2 and never be evicted.
        s.mips.clear();
    }
    const std::lock_guard<std::mutex> lock(s.layers_mutex);
    evict_unused_textures(s.layers);
}

TextureCacheStats texture_cache_stats(TextureCaches& caches) {
    TextureCaches::State& s = caches.state();
    // The locks are taken one after another, so the three sums may reflect slightly different
    // moments. Errors, absent maps and unfinished entries add nothing.
    TextureCacheStats stats;
    {
        const std::lock_guard<std::mutex> lock(s.layers_mutex);
        for (const auto& [key, slot] : s.layers) {
            const Result<SharedPixels>* value = slot->complete_value();
            if (value != nullptr && value->ok()) {
                stats.layers += value->value()->size();
            }
        }
    }
    {
        const std::lock_guard<std::mutex> lock(s.normals_mutex);
        for (const auto& [key, slot] : s.normals) {
            const std::optional<SharedPixels>* value = slot->complete_value();
            if (value != nullptr && value->has_value()) {
                stats.normal_maps += (**value)->size();
            }
        }
    }
    {
        const std::lock_guard<std::mutex> lock(s.mips_mutex);
        for (const auto& [key, entry] : s.mips) {
            const SharedPixels* value = entry.slot->complete_value();
            if (value != nullptr) {
                stats.mips += (*value)->size();
            }
        }
    }
    return stats;
}

SharedPixels flat_normal_map() {
    // Initialising a local static is thread-safe, which matters as `normal_map_layers` calls this
    // from its workers. The one shared buffer also means one mip tail per mode.
    static const SharedPixels flat = filled_layer(128, 128, 255, 255);
    return flat;
}

SharedPixels default_texture() {
    static const SharedPixels white = filled_layer(255, 255, 255, 255);
    return white;
}

std::optional<std::filesystem::path> split_texture_name(const std::filesystem::path& dir,
                                                        std::string_view name) {
    std::string_view base = name;
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "Rock.PNG" becomes "Rock" and "wall.old.png" becomes "wall.old",
    // while a name without a dot passes unchanged.
    if (dot != std::string_view::npos) {
        const std::string ext = to_ascii_lower(name.substr(dot + 1));
        if (ext == "png" || ext == "jpg" || ext == "bmp" || ext == "gif") {
            base = name.substr(0, dot);
        }
    }
    return assets::resolve_image_path(dir / assets::text_to_path(base));
}

}  // namespace kr::render
