/*
 * Checks which graphics adapter is picked, how failures are worded, and that a device opens
 * without a surface. Apart from the last test, everything runs on made-up descriptions and
 * renderer strings, so no GPU is needed. The type read from a renderer string is the same kind of
 * value that the choice ranks by, so a change to either can alter which adapter wins.
 */
#include "render/gpu_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless_gpu.h"

namespace kr::render {
namespace {

// Presenting defaults to true, so a row mentions it only where it is false. The backend keeps its
// default, which the message tests below show as OpenGL.
AdapterDescription adapter(const char* name, AdapterType type, bool can_present = true) {
    AdapterDescription a;
    a.name = name;
    a.type = type;
    a.can_present = can_present;
    return a;
}

TEST(ChooseAdapter, PrefersTheBetterRankAndKeepsTheEarlierOnATie) {
    struct Case {
        const char* what;
        std::vector<AdapterDescription> adapters;
        bool for_surface;
        // An index into `adapters`, or no value when none will do. Index 0 is a real answer, so
        // test for a value and not for zero.
        std::optional<std::size_t> chosen;
    };
    // Whether an adapter can present is settled before rank: the same integrated and discrete pair
    // gives 0 for a surface and 1 without one. On equal rank only a strictly better adapter may
    // replace the one held, or the two discrete cards would give 1. In the CPU row the virtual
    // adapter at index 2 beats both others.
    const Case kCases[] = {
        {"integrated listed before discrete",
         {adapter("igpu", AdapterType::IntegratedGpu), adapter("dgpu", AdapterType::DiscreteGpu)},
         true,
         1},
        {"two discrete: the first",
         {adapter("a", AdapterType::DiscreteGpu), adapter("b", AdapterType::DiscreteGpu)},
         true,
         0},
        {"CPU ranks below other",
         {adapter("llvmpipe", AdapterType::Cpu), adapter("x", AdapterType::Other),
          adapter("v", AdapterType::VirtualGpu)},
         true,
         2},
        {"a discrete one that cannot present is passed over",
         {adapter("igpu", AdapterType::IntegratedGpu),
          adapter("dgpu", AdapterType::DiscreteGpu, false)},
         true,
         0},
        {"without a surface presenting does not matter",
         {adapter("igpu", AdapterType::IntegratedGpu),
          adapter("dgpu", AdapterType::DiscreteGpu, false)},
         false,
         1},
        {"none can present", {adapter("dgpu", AdapterType::DiscreteGpu, false)}, true, {}},
        {"empty list", {}, true, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(choose_adapter(c.adapters, c.for_surface), c.chosen);
    }
}

TEST(ChooseAdapter, FailureTextsListTheAdaptersOrNone) {
    // The whole text is compared, so any change of wording has to be made here too.
    EXPECT_EQ(no_adapter_message({}),
              "no graphics adapter can draw the game (adapters found: none); update the graphics "
              "driver, or choose another graphics backend with the environment variable "
              "KR_GPU_BACKEND=dx12, vulkan or gl");
    // The first name has its own brackets and comma, which must pass through untouched beside
    // those the list adds.
    const std::string two =
        no_adapter_message({adapter("llvmpipe (LLVM 15.0.6, 256 bits)", AdapterType::Cpu, false),
                            adapter("Radeon", AdapterType::Other, false)});
    EXPECT_NE(two.find("(adapters found: llvmpipe (LLVM 15.0.6, 256 bits) (OpenGL, CPU), "
                       "Radeon (OpenGL, other)); "),
              std::string::npos)
        << two;
    // Only the backend follows the name here, without the device type that the list above gives.
    EXPECT_EQ(device_request_message(adapter("llvmpipe", AdapterType::Cpu), "refused"),
              "llvmpipe (OpenGL): refused");
}

TEST(ChooseAdapter, RendererStringsGiveTheDeviceType) {
    EXPECT_EQ(adapter_type_from_renderer("llvmpipe (LLVM 15.0.6, 256 bits)"), AdapterType::Cpu);
    EXPECT_EQ(adapter_type_from_renderer("softpipe"), AdapterType::Cpu);
    // The known name sits at the end of this string, so matching only the start would miss it.
    EXPECT_EQ(adapter_type_from_renderer("Mesa X11 swrast"), AdapterType::Cpu);
    // The one list of software rasterisers, in any letter case: the
    // first-run settings follow the same ranking.
    EXPECT_EQ(adapter_type_from_renderer("LLVMPIPE"), AdapterType::Cpu);
    EXPECT_EQ(adapter_type_from_renderer("Google SwiftShader"), AdapterType::Cpu);
    EXPECT_EQ(adapter_type_from_renderer("Microsoft Basic Render Driver"), AdapterType::Cpu);
    // The string also names a physical card, but the virgl part decides the type.
    EXPECT_EQ(adapter_type_from_renderer("virgl (AMD Radeon)"), AdapterType::VirtualGpu);
    // A name that matches no known entry gives Other, even for a discrete card, as the string does
    // not state the type.
    EXPECT_EQ(adapter_type_from_renderer("NVIDIA GeForce RTX 3060/PCIe/SSE2"), AdapterType::Other);
}

TEST(CreateGpu, OpensTheHeadlessAdapterWithoutASurface) {
#ifdef _WIN32
    if (!test::headless_gl_available()) {
        GTEST_SKIP() << test::kNoHeadlessGl;
    }
#endif
    test::rasterise_on_the_calling_thread();
    // The lookup answers every name with no value, so variables set on the machine running the
    // test cannot change the outcome.
    auto gpu = create_gpu(nullptr, gpu::Instance{},
                          [](const std::string&) { return std::optional<std::string>(); });
    ASSERT_TRUE(gpu.ok()) << gpu.error();
    EXPECT_TRUE(gpu->device.valid());
    EXPECT_TRUE(gpu->queue.valid());
    // The renderer's packed float targets come whenever the adapter has them;
    // timing only when asked for.
    EXPECT_EQ(gpu->device.features().rg11b10ufloat_renderable,
              gpu->adapter.features().rg11b10ufloat_renderable);
    EXPECT_FALSE(gpu->device.features().timestamp_query);
}

}  // namespace
}  // namespace kr::render
