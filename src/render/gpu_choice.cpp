/*
 * Opens the GPU for a window or for off-screen work and builds the texts reported when that fails.
 * create_gpu obtains a GL context, turns it into an adapter, describes that adapter by its
 * renderer string and passes the description through choose_adapter before it requests a device. A
 * failure at either stage comes back as an error text built by the message functions here. Nothing
 * is kept between calls: ownership moves from context to adapter to the returned GpuDevice.
 */
#include "render/gpu_choice.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/ascii.h"
#include "render/device_setup.h"
#include "render/gpu/gl_context.h"

namespace kr::render {

int adapter_rank(AdapterType type) {
    switch (type) {
        case AdapterType::DiscreteGpu:
            return 0;
        case AdapterType::IntegratedGpu:
            return 1;
        case AdapterType::VirtualGpu:
            return 2;
        case AdapterType::Other:
            return 3;
        case AdapterType::Cpu:
            return 4;
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer; it ranks
    // with Other.
    return 3;
}

// Returns string literals, so the pointer stays valid for the whole run and must not be freed.
const char* adapter_type_name(AdapterType type) {
    switch (type) {
        case AdapterType::DiscreteGpu:
            return "discrete";
        case AdapterType::IntegratedGpu:
            return "integrated";
        case AdapterType::VirtualGpu:
            return "virtual";
        case AdapterType::Other:
            return "other";
        case AdapterType::Cpu:
            return "CPU";
    }
    return "other";
}

std::string describe_adapter(const AdapterDescription& adapter) {
    return adapter.name + " (" + adapter.backend + ", " + adapter_type_name(adapter.type) + ")";
}

AdapterType adapter_type_from_renderer(const std::string& renderer) {
    // Drivers spell their names in their own case ("LLVMPIPE" under some
    // builds, "Software Rasterizer" under others).
    const std::string name = to_ascii_lower(renderer);
    constexpr std::array<std::string_view, 7> kSoftware = {"llvmpipe",
                                                           "softpipe",
                                                           "swrast",
                                                           "swiftshader",
                                                           "software rasterizer",
                                                           "microsoft basic render",
                                                           "gdi generic"};
    constexpr std::array<std::string_view, 3> kVirtual = {"virgl", "svga3d", "virtualbox"};
    // The software words are tried before the virtual ones, so a string holding both kinds is a
    // CPU: "virgl (LLVMPIPE)" is lowered and matches "llvmpipe" first. Words in both tables must
    // be lower case, or they could never match.
    for (const std::string_view word : kSoftware) {
        if (name.find(word) != std::string::npos) {
            return AdapterType::Cpu;
        }
    }
    for (const std::string_view word : kVirtual) {
        if (name.find(word) != std::string::npos) {
            return AdapterType::VirtualGpu;
        }
    }
    return AdapterType::Other;
}

std::optional<std::size_t> choose_adapter(const std::vector<AdapterDescription>& adapters,
                                          bool for_surface) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        if (for_surface && !adapters[i].can_present) {
            continue;
        }
        // has_value is tested first, so *chosen is read only once it is set. Ranks 3, 1, 0, 0 move
        // the choice from index 0 to 1 to 2, where it stays because the comparison is strict.
        if (!chosen.has_value() ||
            adapter_rank(adapters[i].type) < adapter_rank(adapters[*chosen].type)) {
            chosen = i;
        }
    }
    return chosen;
}

std::string no_adapter_message(const std::vector<AdapterDescription>& adapters) {
    std::string found;
    for (const AdapterDescription& adapter : adapters) {
        // A description is never empty, as it has at least its brackets, so found is empty only
        // before the first adapter and the separator goes in front of each later one.
        found += (found.empty() ? "" : ", ") + describe_adapter(adapter);
    }
    if (found.empty()) {
        found = "none";
    }
    return "no graphics adapter can draw the game (adapters found: " + found +
           "); update the graphics driver, or choose another graphics backend with the "
           "environment variable " +
           kGpuBackendVariable + "=dx12, vulkan or gl";
}

std::string device_request_message(const AdapterDescription& adapter, const std::string& error) {
    return adapter.name + " (" + adapter.backend + "): " + error;
}

Result<GpuDevice> create_gpu(gpu::Surface* surface, const gpu::Instance& instance,
                             const platform::EnvLookup& env) {
    // With OpenGL the context is the adapter: a window's surface has exactly
    // one, its own context's renderer, and off-screen work the headless one.
    std::unique_ptr<gpu::GlContext> context;
    // If no context can be had, the pointer stays null, the adapter request is skipped and the
    // failure text lists "none".
    if (surface != nullptr && surface->valid()) {
        context = gpu::share_context(surface->context());
    } else if (auto headless = gpu::create_headless_context(); headless.ok()) {
        context = std::move(*headless);
    }
    std::vector<AdapterDescription> found;
    std::optional<gpu::Adapter> adapter;
    if (context != nullptr) {
        if (auto requested = instance.request_adapter(std::move(context)); requested.ok()) {
            // The backend and can_present keep their defaults, so choose_adapter accepts this
            // entry with or without a surface. The name must be copied before the adapter is moved
            // out of the result below.
            AdapterDescription description;
            description.name = requested->info().name;
            description.type = adapter_type_from_renderer(description.name);
            found.push_back(description);
            adapter = std::move(*requested);
        }
    }
    std::optional<std::size_t> chosen = choose_adapter(found, surface != nullptr);
    if (!chosen.has_value() || !adapter.has_value()) {
        return err(no_adapter_message(found));
    }

    gpu::DeviceDescriptor descriptor;
    descriptor.required_features = choose_device_features(adapter->features(), env);
    descriptor.required_limits = choose_device_limits(adapter->limits());
    auto device = adapter->request_device(descriptor);
    if (!device.ok()) {
        return err(device_request_message(found[*chosen], device.error()));
    }
    // The queue is fetched while the result still holds the device, which the next line moves
    // away.
    gpu::Queue queue = device->queue();
    return GpuDevice{std::move(*adapter), std::move(*device), std::move(queue)};
}

}  // namespace kr::render
