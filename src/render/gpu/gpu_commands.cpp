// Command encoders, render passes and queue submission. An encoder records
// each command as a closure over the handles it uses; submitting the finished
// command buffer runs them in order on the device's context.
#include <array>
#include <vector>

#include "render/gpu/draw_census_hooks.h"
#include "render/gpu/gl_objects.h"
#include "render/gpu/gpu.h"

namespace kr::render::gpu {

// What the commands of one render pass share while they run.
struct PassState {
    // Filled in when the pass's first command runs, not while recording; end's invalidate command
    // reads it from here.
    GLuint framebuffer = 0;
    std::shared_ptr<RenderPipelineImpl> pipeline;
    // Eight slots, so bind group indices run 0 to 7. The shared pointers keep the resources alive
    // while they are set.
    std::array<std::shared_ptr<BindGroupImpl>, 8> groups;
    struct VertexBinding {
        std::shared_ptr<BufferImpl> buffer;
        std::uint64_t offset = 0;
    };
    std::array<VertexBinding, 16> vertex_buffers;
    std::shared_ptr<BufferImpl> index_buffer;
    // Gives the index width at draw time: 4 bytes for uint32, 2 otherwise.
    IndexFormat index_format = IndexFormat::uint32;
    std::uint64_t index_offset = 0;
    // Both flags start out true, so the first draw of a pass binds everything even if GL still
    // holds bindings from an earlier pass.
    bool bindings_dirty = true;
    bool vertex_dirty = true;
    // The draw state of the bindings flushed last, noted at its first draw.
    std::uint64_t draw_state = 0;
    // Cleared whenever the bindings are flushed again. While it is true, further draws with the
    // same bindings skip the ledger.
    bool draw_state_noted = false;
};

namespace {

// Gate for every command recorded straight on the encoder, finish included: the encoder must be
// unfinished and have no pass open. The returned reference is valid only while the caller's shared
// pointer lives.
CommandEncoderImpl& open_encoder(const std::shared_ptr<CommandEncoderImpl>& impl,
                                 const char* command) {
    if (impl == nullptr || impl->finished) {
        gpu_misuse(std::string(command) + " on a finished command encoder");
    }
    if (impl->pass_open) {
        gpu_misuse(std::string(command) + " while a render pass is open");
    }
    return *impl;
}

// Every bit in needed must be present in usage; sharing just one of several is not enough.
void require_usage(std::uint32_t usage, std::uint32_t needed, const std::string& what) {
    if ((usage & needed) != needed) {
        gpu_misuse(what);
    }
}

// Binds what the pipeline reads from the bind groups and vertex buffers set
// since the last draw.
void flush_bindings(PassState& pass, bool indexed) {
    // Runs at submission, inside the recorded draw. A missing pipeline, group or buffer is
    // therefore reported when the command buffer is submitted, not where the draw was recorded.
    if (pass.pipeline == nullptr) {
        gpu_misuse("draw without a pipeline");
    }
    RenderPipelineImpl& p = *pass.pipeline;
    if (pass.bindings_dirty) {
        // Gathers one entry per texture bind, in the order of p.binds. Together with the
        // pipeline's state key they form the draw state key below.
        std::vector<SampledState> sampled;
        for (const PipelineBind& bind : p.binds) {
            // An index beyond the eight slots is treated like a slot that was never set, so both
            // end in the same message.
            const BindGroupImpl* group =
                bind.group < pass.groups.size() ? pass.groups[bind.group].get() : nullptr;
            if (group == nullptr) {
                gpu_misuse("pipeline \"" + p.label + "\" draws without bind group " +
                           std::to_string(bind.group));
            }
            const BindingResource* resource = group->find(bind.binding);
            if (resource == nullptr) {
                gpu_misuse("bind group \"" + group->label + "\" lacks binding " +
                           std::to_string(bind.binding) + " that pipeline \"" + p.label +
                           "\" reads");
            }
            // Textures and samplers share a unit in GL but are separate entries in the bind group,
            // so one pipeline bind may look up two bindings.
            if (bind.kind == PipelineBind::Kind::texture) {
                const auto* view = std::get_if<TextureView>(resource);
                if (view == nullptr) {
                    gpu_misuse("bind group \"" + group->label + "\" binding " +
                               std::to_string(bind.binding) + " is no texture");
                }
                glBindTextureUnit(bind.unit, view->impl_->name);
                // Name 0 means no sampler object. It is bound as well, since a sampler left on
                // this unit by an earlier pipeline would otherwise override the texture's own
                // parameters.
                GLuint sampler = 0;
                std::uint64_t sampler_key = 0;
                if (bind.sampler_binding.has_value()) {
                    const BindingResource* s = group->find(*bind.sampler_binding);
                    const auto* held = s != nullptr ? std::get_if<Sampler>(s) : nullptr;
                    if (held == nullptr) {
                        gpu_misuse("bind group \"" + group->label + "\" binding " +
                                   std::to_string(*bind.sampler_binding) + " is no sampler");
                    }
                    sampler = held->impl_->name;
                    sampler_key = held->impl_->state_key;
                }
                glBindSampler(bind.unit, sampler);
                const TextureViewImpl& v = *view->impl_;
                // The mip count is what remains from the view's base level: a texture with 10
                // levels viewed from level 3 gives 7.
                sampled.push_back(sampled_state(
                    v.texture->descriptor.format, v.dimension, v.width, v.height,
                    v.texture->descriptor.mip_level_count - v.base_mip_level, sampler_key));
                continue;
            }
            const auto* buffer = std::get_if<BufferBinding>(resource);
            if (buffer == nullptr) {
                gpu_misuse("bind group \"" + group->label + "\" binding " +
                           std::to_string(bind.binding) + " is no buffer");
            }
            // Without an explicit size the binding reaches to the end of the buffer: offset 256 in
            // a 1024-byte buffer binds 768 bytes.
            std::uint64_t size = buffer->size.value_or(buffer->buffer.size() - buffer->offset);
            glBindBufferRange(bind.kind == PipelineBind::Kind::uniform_buffer
                                  ? GL_UNIFORM_BUFFER
                                  : GL_SHADER_STORAGE_BUFFER,
                              bind.unit, buffer->buffer.impl_->name,
                              static_cast<GLintptr>(buffer->offset), static_cast<GLsizeiptr>(size));
        }
        // Cleared only after every bind has succeeded, so the group work is skipped until
        // set_pipeline or set_bind_group marks it dirty again.
        pass.bindings_dirty = false;
        pass.draw_state = draw_state_key(p.state_key, sampled);
        // The key may have changed, so the next draw has to go through the ledger again.
        pass.draw_state_noted = false;
    }
    if (pass.vertex_dirty) {
        // Only the slots the pipeline has strides for are attached. Buffers set in higher slots
        // are ignored, and a gap among the needed slots is misuse.
        for (std::size_t slot = 0; slot < p.strides.size(); ++slot) {
            const PassState::VertexBinding& vb = pass.vertex_buffers[slot];
            if (vb.buffer == nullptr) {
                gpu_misuse("pipeline \"" + p.label + "\" draws without vertex buffer " +
                           std::to_string(slot));
            }
            // The attachment is stored in the pipeline's own vertex array, and the stride comes
            // from the pipeline, not from the buffer. That is why a pipeline change must mark the
            // vertex buffers dirty.
            glVertexArrayVertexBuffer(p.vertex_array, static_cast<GLuint>(slot), vb.buffer->name,
                                      static_cast<GLintptr>(vb.offset),
                                      static_cast<GLsizei>(p.strides[slot]));
        }
        pass.vertex_dirty = false;
    }
    if (indexed) {
        if (pass.index_buffer == nullptr) {
            gpu_misuse("indexed draw without an index buffer");
        }
        // Attached on each indexed draw, with no dirty flag, because the element buffer belongs to
        // the vertex array and that changes with the pipeline. The index offset is not part of it;
        // draw_indexed adds it to the pointer argument.
        glVertexArrayElementBuffer(p.vertex_array, pass.index_buffer->name);
    }
}

// Whether the draw runs (a warm-up leaves some out).
bool note_draw_state(PassState& pass) {
    // One yes from the ledger covers all later draws until the bindings are flushed again.
    if (pass.draw_state_noted) {
        return true;
    }
    DrawStateLedger& ledger = pass.pipeline->core->draw_states;
    // A false answer is stored too, so the draw is left out and the next draw with the same
    // bindings asks the ledger again.
    pass.draw_state_noted = ledger.note(pass.draw_state);
    return pass.draw_state_noted;
}

}  // namespace

// ---- Encoder ----

CommandEncoder Device::create_command_encoder(const std::string& label) const {
    auto impl = std::make_shared<CommandEncoderImpl>();
    // The encoder shares ownership of the device core, and finish passes it on to the command
    // buffer.
    impl->core = impl_;
    impl->label = label;
    CommandEncoder encoder;
    encoder.impl_ = std::move(impl);
    return encoder;
}

// Attachments are checked now, but the GL work is only recorded. The PassState made here is shared
// by the commands of this pass and gets its contents when they run.
RenderPass CommandEncoder::begin_render_pass(const RenderPassDescriptor& d) {
    CommandEncoderImpl& e = open_encoder(impl_, "begin_render_pass");
    std::vector<std::shared_ptr<TextureViewImpl>> colors;
    // Identifies the framebuffer by its views: colour names in slot order, 0 for an empty slot,
    // then the depth name if there is one. Colours 5 and 7 with depth 9 give {5, 7, 9}.
    std::vector<GLuint> key;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    // The first attachment present sets the size, and the others must match it. Each must also
    // carry RENDER_ATTACHMENT.
    auto check_size = [&](const TextureViewImpl& v) {
        if (!size.has_value()) {
            size = std::make_pair(v.width, v.height);
        } else if (size->first != v.width || size->second != v.height) {
            gpu_misuse("render pass \"" + d.label + "\" has attachments of different sizes");
        }
        require_usage(v.texture->descriptor.usage, TextureUsage::RENDER_ATTACHMENT,
                      "texture \"" + v.texture->descriptor.label +
                          "\" is an attachment without RENDER_ATTACHMENT");
    };
    for (const auto& attachment : d.color_attachments) {
        if (!attachment.has_value()) {
            // An empty slot keeps its place in both lists, so that later attachments keep their
            // index.
            colors.push_back(nullptr);
            key.push_back(0);
            continue;
        }
        check_size(*attachment->view.impl_);
        colors.push_back(attachment->view.impl_);
        key.push_back(attachment->view.impl_->name);
    }
    std::shared_ptr<TextureViewImpl> depth;
    if (d.depth_stencil_attachment.has_value()) {
        depth = d.depth_stencil_attachment->view.impl_;
        check_size(*depth);
        key.push_back(depth->name);
    }
    if (!size.has_value()) {
        // Also reached when every colour slot is empty and there is no depth: nothing would give
        // the viewport and scissor a size.
        gpu_misuse("render pass \"" + d.label + "\" has no attachment");
    }
    auto pass = std::make_shared<PassState>();
    e.pass = pass;
    // From here until RenderPass::end, open_encoder refuses copies, queries, another pass and
    // finish.
    e.pass_open = true;
    // Captures by value, since the descriptor and the local lists are gone by submission. The view
    // pointers held here keep the attachments alive until the commands are released.
    e.commands.push_back([core = e.core, pass, colors, depth, key, d, size = *size] {
        // The callback attaches the views to the framebuffer that the core hands it; the key above
        // tells the core which set of views is wanted.
        GLuint fbo = core->framebuffer(key, [&](GLuint fbo) {
            std::vector<GLenum> buffers;
            for (std::size_t i = 0; i < colors.size(); ++i) {
                if (colors[i] == nullptr) {
                    // GL_NONE holds the place of the empty slot, so that draw buffer i stays
                    // colour attachment i. The clears below, which address draw buffers by index,
                    // rely on this too.
                    buffers.push_back(GL_NONE);
                    continue;
                }
                GLenum point = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
                glNamedFramebufferTexture(fbo, point, colors[i]->name, 0);
                buffers.push_back(point);
            }
            glNamedFramebufferDrawBuffers(fbo, static_cast<GLsizei>(buffers.size()),
                                          buffers.data());
            if (depth != nullptr) {
                // A combined format has to be attached at the depth-stencil point; attached as
                // depth alone, its stencil part would be missing from the framebuffer.
                bool stencil =
                    depth->texture->descriptor.format == TextureFormat::depth24plus_stencil8;
                glNamedFramebufferTexture(
                    fbo, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth->name,
                    0);
            }
        });
        pass->framebuffer = fbo;
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        // Clears obey the write masks and the scissor: open them all first.
        glDisable(GL_SCISSOR_TEST);
        // Only slots that ask for a clear are touched. The others keep what the texture already
        // holds.
        for (std::size_t i = 0; i < d.color_attachments.size(); ++i) {
            const auto& a = d.color_attachments[i];
            if (!a.has_value() || a->load != LoadOp::clear) {
                continue;
            }
            auto index = static_cast<GLuint>(i);
            // Opens the mask of this draw buffer alone; a mask left by an earlier pipeline could
            // otherwise keep channels from being cleared.
            glColorMaski(index, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            const GLfloat c[4] = {
                static_cast<GLfloat>(a->clear_value.r), static_cast<GLfloat>(a->clear_value.g),
                static_cast<GLfloat>(a->clear_value.b), static_cast<GLfloat>(a->clear_value.a)};
            glClearNamedFramebufferfv(fbo, GL_COLOR, static_cast<GLint>(i), c);
        }
        if (d.depth_stencil_attachment.has_value()) {
            const auto& ds = *d.depth_stencil_attachment;
            bool clear_depth = ds.depth_ops.has_value() && ds.depth_ops->load == LoadOp::clear;
            // A stencil clear is carried out only if the format has stencil. For a depth-only
            // format the request is passed over.
            bool clear_stencil =
                ds.stencil_ops.has_value() && ds.stencil_ops->load == LoadOp::clear &&
                depth->texture->descriptor.format == TextureFormat::depth24plus_stencil8;
            // Opened for the same reason as the colour masks: GL applies the depth and stencil
            // write masks to clears as well.
            glDepthMask(GL_TRUE);
            glStencilMask(0xFF);
            if (clear_depth) {
                GLfloat value = ds.depth_ops->clear_value;
                glClearNamedFramebufferfv(fbo, GL_DEPTH, 0, &value);
            }
            if (clear_stencil) {
                auto value = static_cast<GLint>(ds.stencil_ops->clear_value);
                glClearNamedFramebufferiv(fbo, GL_STENCIL, 0, &value);
            }
        }
        // WebGPU starts a pass with the viewport and scissor over the whole
        // target.
        glViewportIndexedf(0, 0.0f, 0.0f, static_cast<GLfloat>(size.first),
                           static_cast<GLfloat>(size.second));
        // Set along with the viewport, so a depth range from an earlier pass does not carry over
        // into this one.
        glDepthRangeIndexed(0, 0.0, 1.0);
        // Left on for the whole pass with the full target as rectangle, so set_scissor_rect only
        // has to change the rectangle.
        glEnable(GL_SCISSOR_TEST);
        glScissorIndexed(0, 0, 0, static_cast<GLsizei>(size.first),
                         static_cast<GLsizei>(size.second));
        *pass = PassState{};
        // Set again because the reset just above wiped it along with everything else.
        pass->framebuffer = fbo;
    });
    // The end of the pass: attachments stored with "discard" may be dropped.
    std::vector<GLenum> discards;
    // Collected while the descriptor is at hand, since end has no access to it. The slot index
    // gives the attachment point, so empty slots must be counted here as well.
    for (std::size_t i = 0; i < d.color_attachments.size(); ++i) {
        const auto& a = d.color_attachments[i];
        if (a.has_value() && a->store == StoreOp::discard) {
            discards.push_back(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i));
        }
    }
    if (d.depth_stencil_attachment.has_value()) {
        const auto& ds = *d.depth_stencil_attachment;
        if (ds.depth_ops.has_value() && ds.depth_ops->store == StoreOp::discard) {
            discards.push_back(GL_DEPTH_ATTACHMENT);
        }
        if (ds.stencil_ops.has_value() && ds.stencil_ops->store == StoreOp::discard) {
            discards.push_back(GL_STENCIL_ATTACHMENT);
        }
    }
    // Waits on the encoder until end turns it into an invalidate command, which has to come after
    // the pass's draws.
    e.pass_discards = std::move(discards);
    // The pass shares ownership of the encoder state, so it stays usable even if the
    // CommandEncoder handle goes first.
    return RenderPass(impl_);
}

RenderPass::RenderPass(std::shared_ptr<CommandEncoderImpl> encoder)
    : encoder_(std::move(encoder)) {}

// Leaves the other pass with a null encoder, so its destructor does nothing and the pass is ended
// once, by the new owner.
RenderPass::RenderPass(RenderPass&& other) noexcept : encoder_(std::move(other.encoder_)) {}

// A pass that goes out of scope without an explicit end is closed here, which lets the encoder
// take commands again.
RenderPass::~RenderPass() {
    end();
}

// May be called more than once: the first call drops the encoder pointer, and later ones return at
// once.
void RenderPass::end() {
    if (encoder_ == nullptr) {
        return;
    }
    CommandEncoderImpl& e = *encoder_;
    if (!e.pass_discards.empty()) {
        // Has to be recorded before the reset below, because it reads the framebuffer name from
        // the shared state when it runs.
        e.commands.push_back([pass = e.pass, discards = std::move(e.pass_discards)] {
            glInvalidateNamedFramebufferData(
                pass->framebuffer, static_cast<GLsizei>(discards.size()), discards.data());
        });
    }
    // A moved-from vector has no guaranteed contents; clearing it makes sure the next pass starts
    // without these discards.
    e.pass_discards.clear();
    // Runs after the last draw and lets go of the pipeline, groups and buffers the state still
    // refers to.
    e.commands.push_back([pass = e.pass] { *pass = PassState{}; });
    // Drops only the encoder's reference. The commands already recorded each hold their own, so
    // the state lives until they have been released.
    e.pass.reset();
    e.pass_open = false;
    encoder_.reset();
}

namespace {

// The pointer is null after end and also after the pass has been moved from, so both cases give
// this message.
CommandEncoderImpl& pass_encoder(const std::shared_ptr<CommandEncoderImpl>& encoder) {
    if (encoder == nullptr) {
        gpu_misuse("command on a render pass that has ended");
    }
    return *encoder;
}

}  // namespace

void RenderPass::set_pipeline(const RenderPipeline& pipeline) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    // Holds the pipeline by shared pointer, so the caller may drop its handle before submission.
    e.commands.push_back([pass = e.pass, p = pipeline.impl_] {
        apply_pipeline_state(*p);
        pass->pipeline = p;
        // The units to bind come from the pipeline's own list, so groups set earlier must be bound
        // again for the new one. The groups themselves stay set.
        pass->bindings_dirty = true;
        // Each pipeline brings its own vertex array and strides, so the buffers have to be
        // attached to it afresh.
        pass->vertex_dirty = true;
    });
}

void RenderPass::set_bind_group(std::uint32_t index, const BindGroup& group) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    // Checked while recording, since the command later indexes the eight-slot array without a
    // check of its own.
    if (index >= 8) {
        gpu_misuse("bind group index " + std::to_string(index) + " beyond 7");
    }
    e.commands.push_back([pass = e.pass, index, g = group.impl_] {
        pass->groups[index] = g;
        // Binding waits for the next draw, so several groups set in a row cost one flush.
        pass->bindings_dirty = true;
    });
}

void RenderPass::set_vertex_buffer(std::uint32_t slot, const Buffer& buffer, std::uint64_t offset) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    // Matches the sixteen entries of vertex_buffers, which the command indexes directly.
    if (slot >= 16) {
        gpu_misuse("vertex buffer slot " + std::to_string(slot) + " beyond 15");
    }
    require_usage(buffer.usage(), BufferUsage::VERTEX,
                  "buffer \"" + buffer.label() + "\" is a vertex buffer without VERTEX");
    e.commands.push_back([pass = e.pass, slot, b = buffer.impl_, offset] {
        // Buffer and byte offset are only noted; flush_bindings attaches them, because the stride
        // is known only from the pipeline.
        pass->vertex_buffers[slot] = {b, offset};
        pass->vertex_dirty = true;
    });
}

void RenderPass::set_index_buffer(const Buffer& buffer, IndexFormat format, std::uint64_t offset) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    require_usage(buffer.usage(), BufferUsage::INDEX,
                  "buffer \"" + buffer.label() + "\" is an index buffer without INDEX");
    // No dirty flag is needed, since each indexed draw reads these three values afresh.
    e.commands.push_back([pass = e.pass, b = buffer.impl_, format, offset] {
        pass->index_buffer = b;
        pass->index_format = format;
        pass->index_offset = offset;
    });
}

void RenderPass::set_viewport(float x, float y, float width, float height, float min_depth,
                              float max_depth) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    // The upper-left origin makes GL's window rows count from the top, so
    // the rectangle goes in as written.
    e.commands.push_back([=] {
        glViewportIndexedf(0, x, y, width, height);
        glDepthRangeIndexed(0, min_depth, max_depth);
    });
}

void RenderPass::set_scissor_rect(std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                  std::uint32_t height) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    e.commands.push_back([=] {
        // Replaces the full-target rectangle from the start of the pass. It stays in force until
        // the next call or the next pass, whatever pipeline calls lie between.
        glScissorIndexed(0, static_cast<GLint>(x), static_cast<GLint>(y),
                         static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    });
}

void RenderPass::flush() {
    // Recorded like a draw, so the flush takes place at this point of the command order during
    // submission, not when this method is called.
    pass_encoder(encoder_).commands.push_back([] { glFlush(); });
}

void RenderPass::draw(std::uint32_t vertex_count, std::uint32_t instance_count,
                      std::uint32_t first_vertex, std::uint32_t first_instance) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    e.commands.push_back(
        [pass = e.pass, vertex_count, instance_count, first_vertex, first_instance] {
            // Comes before the test for zero counts, so an empty draw still reports missing
            // bindings and leaves them flushed for the next draw.
            flush_bindings(*pass, false);
            if (vertex_count == 0 || instance_count == 0) {
                return;
            }
            if (!note_draw_state(*pass)) {
                // The bindings stay flushed, so a later draw with them need not bind again, only
                // ask the ledger.
                return;
            }
            // Begin and end bracket only draws that reach GL; empty draws and those left out have
            // returned before this.
            census_begin_draw(pass->pipeline->label);
            glDrawArraysInstancedBaseInstance(pass->pipeline->topology,
                                              static_cast<GLint>(first_vertex),
                                              static_cast<GLsizei>(vertex_count),
                                              static_cast<GLsizei>(instance_count), first_instance);
            census_end_draw();
        });
}

void RenderPass::draw_indexed(std::uint32_t index_count, std::uint32_t instance_count,
                              std::uint32_t first_index, std::int32_t base_vertex,
                              std::uint32_t first_instance) {
    CommandEncoderImpl& e = pass_encoder(encoder_);
    e.commands.push_back(
        [pass = e.pass, index_count, instance_count, first_index, base_vertex, first_instance] {
            // Passing true adds the index buffer to the checks and attaches it to the pipeline's
            // vertex array.
            flush_bindings(*pass, true);
            if (index_count == 0 || instance_count == 0) {
                return;
            }
            if (!note_draw_state(*pass)) {
                return;
            }
            bool wide = pass->index_format == IndexFormat::uint32;
            // Byte position of the first index. With an index offset of 64 and first_index 6,
            // 16-bit indices start at 64 + 12 = 76 and 32-bit ones at 64 + 24 = 88. The sum is
            // 64-bit, so a large first_index does not wrap.
            std::uint64_t offset = pass->index_offset + std::uint64_t{first_index} * (wide ? 4 : 2);
            census_begin_draw(pass->pipeline->label);
            glDrawElementsInstancedBaseVertexBaseInstance(
                pass->pipeline->topology, static_cast<GLsizei>(index_count),
                wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset)),
                static_cast<GLsizei>(instance_count), base_vertex, first_instance);
            census_end_draw();
        });
}

// ---- Copies and queries ----

void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, std::uint64_t source_offset,
                                           const Buffer& destination,
                                           std::uint64_t destination_offset, std::uint64_t size) {
    CommandEncoderImpl& e = open_encoder(impl_, "copy_buffer_to_buffer");
    require_usage(source.usage(), BufferUsage::COPY_SRC,
                  "copy from buffer \"" + source.label() + "\", which lacks COPY_SRC");
    require_usage(destination.usage(), BufferUsage::COPY_DST,
                  "copy into buffer \"" + destination.label() + "\", which lacks COPY_DST");
    // Each offset is tested before it is subtracted, so the unsigned difference cannot wrap, and
    // no sum can overflow. For a 256-byte buffer, offset 200 leaves 56 bytes, so a size of 100 is
    // refused.
    if (source_offset > source.size() || size > source.size() - source_offset ||
        destination_offset > destination.size() || size > destination.size() - destination_offset) {
        gpu_misuse("buffer copy outside \"" + source.label() + "\" or \"" + destination.label() +
                   "\"");
    }
    // An empty copy records nothing, but only after its usage and range have been checked.
    if (size == 0) {
        return;
    }
    e.commands.push_back(
        [s = source.impl_, d = destination.impl_, source_offset, destination_offset, size] {
            glCopyNamedBufferSubData(s->name, d->name, static_cast<GLintptr>(source_offset),
                                     static_cast<GLintptr>(destination_offset),
                                     static_cast<GLsizeiptr>(size));
        });
}

void CommandEncoder::copy_texture_to_buffer(const ImageCopyTexture& source,
                                            const ImageCopyBuffer& destination, Extent3d size) {
    CommandEncoderImpl& e = open_encoder(impl_, "copy_texture_to_buffer");
    const TextureDescriptor& td = source.texture.impl_->descriptor;
    require_usage(td.usage, TextureUsage::COPY_SRC,
                  "copy from texture \"" + td.label + "\", which lacks COPY_SRC");
    require_usage(destination.buffer.usage(), BufferUsage::COPY_DST,
                  "copy into buffer \"" + destination.buffer.label() + "\", which lacks COPY_DST");
    if (td.format == TextureFormat::depth24plus_stencil8) {
        gpu_misuse("copy from depth24plus-stencil8 texture \"" + td.label + "\"");
    }
    const GlFormat& f = gl_format(td.format);
    const ImageDataLayout& layout = destination.layout;
    // Rows must hold whole texels and be at least as wide as the copy: 100 texels of 4 bytes need
    // 400 bytes, and 512 is fine. Zero is let through, as GL then takes the copy's width as the
    // row length.
    if (layout.bytes_per_row % f.texel_size != 0 ||
        (layout.bytes_per_row != 0 && layout.bytes_per_row < size.width * f.texel_size)) {
        gpu_misuse("copy from texture \"" + td.label + "\" with rows that do not fit");
    }
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) {
        return;
    }
    // Tested after the empty sizes have returned, so the extent is computed only for a copy that
    // writes something.
    if (image_data_extent(layout, size, size.width * f.texel_size) > destination.buffer.size()) {
        gpu_misuse("copy from texture \"" + td.label + "\" past the end of buffer \"" +
                   destination.buffer.label() + "\"");
    }
    e.commands.push_back([t = source.texture.impl_, mip = source.mip_level, o = source.origin,
                          b = destination.buffer.impl_, layout, size, f] {
        // While a pack buffer is bound, GL writes the texels into it and takes the last argument
        // of the read as an offset, not as an address.
        glBindBuffer(GL_PIXEL_PACK_BUFFER, b->name);
        // GL counts rows in texels, not bytes: 512 bytes per row at 4 bytes a texel become 128.
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(layout.bytes_per_row / f.texel_size));
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, static_cast<GLint>(layout.rows_per_image));
        glGetTextureSubImage(t->name, static_cast<GLint>(mip), static_cast<GLint>(o.x),
                             static_cast<GLint>(o.y), static_cast<GLint>(o.z),
                             static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                             static_cast<GLsizei>(size.depth_or_array_layers), f.pixel_format,
                             f.pixel_type, static_cast<GLsizei>(b->size - layout.offset),
                             reinterpret_cast<void*>(static_cast<std::uintptr_t>(layout.offset)));
        // Pack settings belong to the context and would shape every later read, so they go back to
        // their defaults along with the binding.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_IMAGE_HEIGHT, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    });
}

void CommandEncoder::copy_texture_to_texture(const ImageCopyTexture& source,
                                             const ImageCopyTexture& destination, Extent3d size) {
    CommandEncoderImpl& e = open_encoder(impl_, "copy_texture_to_texture");
    const TextureDescriptor& sd = source.texture.impl_->descriptor;
    const TextureDescriptor& dd = destination.texture.impl_->descriptor;
    require_usage(sd.usage, TextureUsage::COPY_SRC,
                  "copy from texture \"" + sd.label + "\", which lacks COPY_SRC");
    require_usage(dd.usage, TextureUsage::COPY_DST,
                  "copy into texture \"" + dd.label + "\", which lacks COPY_DST");
    // Compares the GL internal formats, since the copy below moves raw texels without converting
    // them.
    if (gl_format(sd.format).internal_format != gl_format(dd.format).internal_format) {
        gpu_misuse("copy between textures \"" + sd.label + "\" and \"" + dd.label +
                   "\" of different formats");
    }
    if (size.width == 0 || size.height == 0 || size.depth_or_array_layers == 0) {
        return;
    }
    e.commands.push_back([s = source.texture.impl_, smip = source.mip_level, so = source.origin,
                          d = destination.texture.impl_, dmip = destination.mip_level,
                          dorigin = destination.origin, size] {
        // The targets are passed with the names because this call needs them for both textures.
        // The z origin picks the first layer or slice.
        glCopyImageSubData(s->name, s->target, static_cast<GLint>(smip), static_cast<GLint>(so.x),
                           static_cast<GLint>(so.y), static_cast<GLint>(so.z), d->name, d->target,
                           static_cast<GLint>(dmip), static_cast<GLint>(dorigin.x),
                           static_cast<GLint>(dorigin.y), static_cast<GLint>(dorigin.z),
                           static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height),
                           static_cast<GLsizei>(size.depth_or_array_layers));
    });
}

void CommandEncoder::write_timestamp(const QuerySet& set, std::uint32_t index) {
    CommandEncoderImpl& e = open_encoder(impl_, "write_timestamp");
    if (!e.core->features.timestamp_query_inside_encoders) {
        gpu_misuse("write_timestamp needs the timestamp-query-inside-encoders feature");
    }
    // Checked while recording, because the command writes into the arrays by index without a
    // further test.
    if (index >= set.count()) {
        gpu_misuse("timestamp " + std::to_string(index) + " beyond query set \"" +
                   set.impl_->label + "\"");
    }
    e.commands.push_back([s = set.impl_, index] {
        // A software rasteriser bins a pass and rasterises it later, on its
        // own threads: only with the work before it done does the time taken
        // here come after that work. Timestamps are written only while a
        // frame is being timed.
        glFinish();
        GLint64 now = 0;
        glGetInteger64v(GL_TIMESTAMP, &now);
        // The time is kept in the query set's own memory and reaches a GL buffer only through
        // resolve_query_set, which must therefore be recorded after this.
        s->ticks[index] = static_cast<std::uint64_t>(now);
        s->written[index] = true;
    });
}

void CommandEncoder::resolve_query_set(const QuerySet& set, std::uint32_t first,
                                       std::uint32_t count, const Buffer& destination,
                                       std::uint64_t destination_offset) {
    CommandEncoderImpl& e = open_encoder(impl_, "resolve_query_set");
    require_usage(destination.usage(), BufferUsage::QUERY_RESOLVE,
                  "resolve into buffer \"" + destination.label() + "\", which lacks QUERY_RESOLVE");
    // Each result takes 8 bytes, so 4 results at offset 16 need a buffer of at least 48. The
    // product is computed in 64 bits and the offsets are tested before subtracting, so nothing
    // wraps.
    if (first > set.count() || count > set.count() - first ||
        destination_offset > destination.size() ||
        std::uint64_t{count} * 8 > destination.size() - destination_offset) {
        gpu_misuse("resolve of query set \"" + set.impl_->label + "\" out of range");
    }
    e.commands.push_back([s = set.impl_, first, count, b = destination.impl_, destination_offset] {
        for (std::uint32_t i = 0; i < count; ++i) {
            auto offset = static_cast<GLintptr>(destination_offset + std::uint64_t{i} * 8);
            // Looked up when the command runs, so it sees timestamps written by earlier commands
            // of the same submission. Resolving does not clear the flag.
            if (s->written[first + i]) {
                glNamedBufferSubData(b->name, offset, 8, &s->ticks[first + i]);
            } else {
                // A slot that was never written resolves to zero: with no data given, GL fills the
                // 8 bytes with zeros.
                glClearNamedBufferSubData(b->name, GL_R8UI, offset, 8, GL_RED_INTEGER,
                                          GL_UNSIGNED_BYTE, nullptr);
            }
        }
    });
}

CommandBuffer CommandEncoder::finish() {
    // Refuses a second finish, and also a finish while a pass is open, so a command buffer never
    // lacks the end of a pass.
    CommandEncoderImpl& e = open_encoder(impl_, "finish");
    e.finished = true;
    auto impl = std::make_shared<CommandBufferImpl>();
    impl->core = e.core;
    // The closures move over with the resources they hold, so the command buffer no longer depends
    // on the encoder.
    impl->commands = std::move(e.commands);
    e.commands.clear();
    CommandBuffer buffer;
    buffer.impl_ = std::move(impl);
    return buffer;
}

// ---- Submission ----

void Queue::submit(std::span<const CommandBuffer> command_buffers) const {
    // The recorded closures are plain GL calls, so the device's context has to be current before
    // the first one runs.
    impl_->make_current();
    for (const CommandBuffer& cb : command_buffers) {
        CommandBufferImpl& b = *cb.impl_;
        if (b.submitted) {
            gpu_misuse("a command buffer submitted twice");
        }
        // Set before the commands run, so a buffer listed twice in the same span is caught on its
        // second turn.
        b.submitted = true;
        for (const GlCommand& command : b.commands) {
            // Misuse that only shows at draw time, such as a missing bind group, is reported from
            // here.
            command();
        }
        // What the commands held is released now, not when the handle goes.
        b.commands.clear();
    }
    // The last pass leaves its framebuffer bound; this puts the default one back for whatever uses
    // the context next.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Sends the work on its way to the GPU without waiting for it to finish.
    glFlush();
}

void Queue::submit(const CommandBuffer& command_buffer) const {
    // Views the one buffer in place as a span of length 1, so both overloads follow the same path.
    submit(std::span<const CommandBuffer>(&command_buffer, 1));
}

}  // namespace kr::render::gpu
