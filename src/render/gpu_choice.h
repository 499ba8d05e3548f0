#pragma once

// Opening the GPU for a window (or for off-screen pictures): which adapter,
// which features and limits, and the texts a failure reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/user_dir.h"
#include "render/gpu/gpu.h"
#include "render/gpu/surface.h"

namespace kr::render {

enum class AdapterType : std::uint8_t { DiscreteGpu, IntegratedGpu, VirtualGpu, Other, Cpu };

// Lower is preferred: discrete 0, integrated 1, virtual 2, other 3, CPU 4.
int adapter_rank(AdapterType type);
const char* adapter_type_name(AdapterType type);

struct AdapterDescription {
    std::string name;
    std::string backend = "OpenGL";
    AdapterType type = AdapterType::Other;
    bool can_present = true;
};

// "name (back end, type)", as failure texts list adapters.
std::string describe_adapter(const AdapterDescription& adapter);

// What a GL renderer string tells of the device, in any letter case: the
// software rasterisers (Mesa's llvmpipe, softpipe and swrast, SwiftShader,
// Microsoft's WARP and GDI renderers) are the CPU, the virtual drivers a
// virtual GPU; anything else is "other", since GL does not say whether a GPU
// is discrete. The one judgement of a CPU adapter: the first-run settings
// follow it too.
AdapterType adapter_type_from_renderer(const std::string& renderer);

// The adapter to open from a list: the first that can present (the first of
// all without a surface), replaced by each later one that can present and
// ranks strictly better; ties keep the earlier. None when none can present.
std::optional<std::size_t> choose_adapter(const std::vector<AdapterDescription>& adapters,
                                          bool for_surface);

// The environment variable that picks the graphics back end. OpenGL is the
// only back end this build has; the failure text still names the variable
// and the values a player may know from other builds.
inline constexpr const char* kGpuBackendVariable = "KR_GPU_BACKEND";

// The failure text when no adapter can draw: the descriptions joined by ", ",
// "none" for an empty list.
std::string no_adapter_message(const std::vector<AdapterDescription>& adapters);

// The failure text when the adapter refuses the device.
std::string device_request_message(const AdapterDescription& adapter, const std::string& error);

struct GpuDevice {
    gpu::Adapter adapter;
    gpu::Device device;
    gpu::Queue queue;
};

// Finds an adapter that can draw into `surface` (over the surface's own
// context; a headless context when no surface is given) and opens a device
// and its queue with the game's features and limits. The error is the text
// a window or the setup screen reports.
Result<GpuDevice> create_gpu(gpu::Surface* surface, const gpu::Instance& instance,
                             const platform::EnvLookup& env = platform::process_env);

}  // namespace kr::render
