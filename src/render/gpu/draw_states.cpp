/*
 * Reduces pipeline, sampler and draw state to 64-bit keys and records which draw keys have been
 * met. Pipeline and sampler keys are made first and go into draw_state_key as plain numbers,
 * together with the facts of each sampled texture. DrawStateLedger::note then takes the draw key
 * and decides whether the draw runs, which it refuses only during a warm-up.
 */
#include "render/gpu/draw_states.h"

#include <string>

#include "render/gpu/program_file.h"

namespace kr::render::gpu {

namespace {

// The fields go into a text of their bytes, hashed once: the same key on
// every build.
struct KeyText {
    std::string bytes;
    template <typename T>
    KeyText& add(T value) {
        // The raw bytes of the value are appended, so add is meant for single scalars: a struct's
        // padding could differ between equal values and change the key.
        const auto* p = reinterpret_cast<const char*>(&value);
        bytes.append(p, sizeof value);
        return *this;
    }
    std::uint64_t hash() const { return program_key_hash(bytes); }
};

void add_blend(KeyText& k, const BlendComponent& c) {
    k.add(c.src_factor).add(c.dst_factor).add(c.operation);
}

bool power_of_two(std::uint32_t n) {
    // 64 & 63 is 0, while 96 & 95 is 64; zero is excluded on its own.
    return n != 0 && (n & (n - 1)) == 0;
}

}  // namespace

std::uint64_t pipeline_state_key(std::uint32_t program, const RenderPipelineDescriptor& d) {
    KeyText k;
    k.add(program).add(d.primitive.topology).add(d.primitive.front_face).add(d.primitive.cull_mode);
    // The flag goes in even when the state is absent, so a pipeline without depth differs from one
    // with it.
    k.add(d.depth_stencil.has_value());
    if (d.depth_stencil) {
        k.add(d.depth_stencil->format)
            .add(d.depth_stencil->depth_write_enabled)
            .add(d.depth_stencil->depth_compare);
    }
    for (const VertexBufferLayout& layout : d.vertex.buffers) {
        // The attribute count marks where one buffer's attributes end and the next layout begins.
        k.add(layout.array_stride).add(layout.step_mode).add(layout.attributes.size());
        for (const VertexAttribute& a : layout.attributes) {
            k.add(a.format).add(a.offset).add(a.shader_location);
        }
    }
    k.add(d.fragment.has_value());
    if (d.fragment) {
        for (const ColorTargetState& t : d.fragment->targets) {
            k.add(t.format).add(t.write_mask).add(t.blend.has_value());
            if (t.blend) {
                add_blend(k, t.blend->color);
                add_blend(k, t.blend->alpha);
            }
        }
    }
    return k.hash();
}

std::uint64_t sampler_state_key(const SamplerDescriptor& d) {
    KeyText k;
    k.add(d.address_mode_u).add(d.address_mode_v).add(d.address_mode_w);
    k.add(d.mag_filter).add(d.min_filter).add(d.mipmap_filter);
    k.add(d.lod_min_clamp).add(d.lod_max_clamp);
    // The flag tells a sampler that compares with `never` from one that does not compare, since
    // both add the same second value.
    k.add(d.compare.has_value()).add(d.compare.value_or(CompareFunction::never));
    k.add(d.anisotropy_clamp);
    // This gives up the lowest bit: hashes 6 and 7 both become 7.
    return k.hash() | 1u;  // never 0, which stands for no sampler
}

std::uint64_t draw_state_key(std::uint64_t pipeline, std::span<const SampledState> textures) {
    KeyText k;
    k.add(pipeline);
    for (const SampledState& t : textures) {
        k.add(t.format).add(t.dimension).add(t.power_of_two_width).add(t.power_of_two_height);
        k.add(t.mipmapped).add(t.sampler);
    }
    return k.hash();
}

// A known state runs and changes no count. With warm_new_left at 2, a warm-up that meets five new
// states draws two and refuses three.
bool DrawStateLedger::note(std::uint64_t key) {
    if (drawn.contains(key)) {
        return true;
    }
    if (warming) {
        if (warm_new_left == 0) {
            // The refused key is not inserted, so the state still counts as new when a later frame
            // draws it.
            warm_left_out = true;
            return false;
        }
        --warm_new_left;
    }
    drawn.insert(key);
    ++(warming ? counts.warmed : counts.drawn_cold);
    return true;
}

SampledState sampled_state(TextureFormat format, TextureViewDimension dimension,
                           std::uint32_t width, std::uint32_t height, std::uint32_t mips,
                           std::uint64_t sampler) {
    return {format, dimension, power_of_two(width), power_of_two(height), mips > 1, sampler};
}

}  // namespace kr::render::gpu
