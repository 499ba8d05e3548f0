// Shader modules and render pipelines: a module's GLSL is compiled per stage
// and entry point when a pipeline needs it, linked into the pipeline's
// program, and the module's named resources are given GL binding units from
// the pipeline layout.
#include <algorithm>
#include <cctype>
#include <cstring>

#include <utility>

#include "render/gpu/gl_objects.h"
#include "render/gpu/gpu.h"

namespace kr::render::gpu {

namespace {

// Turns a render pipeline description into a linked GL program, a vertex array and the state to
// apply when drawing. Creation builds each stage's GLSL text, matches the modules' named resources
// to the layout, and uses both as a key into the device's programs. On a miss it loads a kept
// binary or compiles and links, and then gives the resources their units. Modules own their
// compiled shaders, the device owns the programs, and a pipeline owns only its vertex array.
// Applying a pipeline writes its settings into the current GL context, where they stay until
// something else changes them.
bool is_identifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0) {
        return false;
    }
    // The casts keep bytes above 127 from reaching the character tests as negative values, which
    // is undefined. "fs_2d" passes, while "2d" fails on its first character and "fs-main" on the
    // dash.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the closing zero and is 0 when there is no log. At least one byte is
    // kept, so the text below always has an end: a reported 12 gives 11 characters, a reported 0
    // an empty string.
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// Works as shader_log does, for link messages. It has to run before the program is deleted.
std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    log.resize(std::strlen(log.c_str()));
    return log;
}

// The whole GLSL text of the module's stage for one entry point.
Result<std::string> stage_source(const ShaderModuleImpl& module, GLenum stage,
                                 const std::string& entry) {
    const char* stage_name = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    // The entry name is pasted into preprocessor lines, so it must be a plain identifier.
    if (!is_identifier(entry)) {
        return err("shader \"" + module.descriptor.label + "\": " + stage_name + " entry point \"" +
                   entry + "\" is not a GLSL name");
    }
    // GLSL wants the version before everything else, so it is written here and the module's own
    // source must not carry one.
    std::string source = "#version 450 core\n";
    source += stage == GL_VERTEX_SHADER ? "#define KR_VERTEX 1\n" : "#define KR_FRAGMENT 1\n";
    source += "#define KR_ENTRY_" + entry + " 1\n";
    // GLSL starts a stage at main, so the entry function is renamed by macro. For "vs_main" the
    // text gets "#define KR_ENTRY_vs_main 1" and "#define vs_main main", which lets one source
    // hold several entry points.
    source += "#define " + entry + " main\n";
    // Line numbers of the driver's log count from the module's first line.
    source += "#line 1\n";
    source += module.descriptor.source;
    return source;
}

// The module's stage for one entry point, compiled on first use.
Result<GLuint> compile_stage(ShaderModuleImpl& module, GLenum stage, const std::string& entry,
                             const std::string& source) {
    const char* stage_name = stage == GL_VERTEX_SHADER ? "vertex" : "fragment";
    auto key = std::make_pair(stage, entry);
    // The key leaves out the source text, because for one module the stage and entry point
    // determine it fully. The shader stays owned by the module, and callers must not delete it.
    if (auto found = module.stages.find(key); found != module.stages.end()) {
        return found->second;
    }
    KR_TRY(shader, compile_shader(stage, source,
                                  "shader \"" + module.descriptor.label + "\" (" + stage_name +
                                      " entry " + entry + ")"));
    module.stages.emplace(key, *shader);
    return *shader;
}

GLenum gl_blend_factor(BlendFactor f) {
    static const GLenum kFactors[] = {
        GL_ZERO,      GL_ONE,
        GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
        GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
        GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR,
        GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
    };
    // The enum's value is the index, so the table has to keep BlendFactor's order.
    return kFactors[static_cast<int>(f)];
}

// How one vertex format is described to GL. The integer flag picks the call that passes values on
// as integers; normalized matters only for the other call.
struct GlAttribute {
    GLint components;
    GLenum type;
    bool integer;
    bool normalized;
};

GlAttribute gl_attribute(VertexFormat format) {
    switch (format) {
        case VertexFormat::float32:
            return {1, GL_FLOAT, false, false};
        case VertexFormat::float32x2:
            return {2, GL_FLOAT, false, false};
        case VertexFormat::float32x3:
            return {3, GL_FLOAT, false, false};
        case VertexFormat::float32x4:
            return {4, GL_FLOAT, false, false};
        case VertexFormat::uint32:
            return {1, GL_UNSIGNED_INT, true, false};
        case VertexFormat::uint32x2:
            return {2, GL_UNSIGNED_INT, true, false};
        case VertexFormat::uint32x3:
            return {3, GL_UNSIGNED_INT, true, false};
        case VertexFormat::uint32x4:
            return {4, GL_UNSIGNED_INT, true, false};
        case VertexFormat::uint8x4:
            // Stays an integer in the shader, so a byte of 255 arrives as 255; the unorm case
            // below delivers the same byte as 1.0.
            return {4, GL_UNSIGNED_BYTE, true, false};
        case VertexFormat::unorm8x4:
            return {4, GL_UNSIGNED_BYTE, false, true};
    }
    return {1, GL_FLOAT, false, false};
}

// The modules' named resources in the order they name them, each once, with
// the kind of layout entry it meets; an error for a name the layout does not
// hold as the module says.
Result<std::vector<NamedBinding>> named_bindings(
    const PipelineLayoutImpl& layout,
    const std::vector<std::shared_ptr<ShaderModuleImpl>>& modules) {
    std::vector<NamedBinding> named;
    for (const auto& module : modules) {
        const std::string& label = module->descriptor.label;
        for (const ShaderBinding& sb : module->descriptor.bindings) {
            // A name used by both stages is one resource in the linked program, so it is listed
            // once and the first module's description of it counts.
            if (std::any_of(named.begin(), named.end(),
                            [&sb](const NamedBinding& n) { return n.binding.name == sb.name; })) {
                continue;
            }
            std::string where = "shader \"" + label + "\": \"" + sb.name + "\" (group " +
                                std::to_string(sb.group) + ", binding " +
                                std::to_string(sb.binding) + ")";
            // The group number is checked against the layout before it is used as an index, so an
            // unknown group and an unknown binding both end in the same error.
            const BindGroupLayoutEntry* entry = sb.group < layout.groups.size()
                                                    ? layout.groups[sb.group]->find(sb.binding)
                                                    : nullptr;
            if (entry == nullptr) {
                return err(where + " is not in the pipeline layout");
            }
            NamedBinding n{sb, NamedBinding::Kind::texture};
            if (const auto* buffer = std::get_if<BufferBindingLayout>(&entry->type)) {
                n.kind = buffer->type == BufferBindingType::uniform
                             ? NamedBinding::Kind::uniform_buffer
                             : NamedBinding::Kind::storage_buffer;
                // A buffer is not sampled, so a sampler binding given with it is dropped before
                // the entry becomes part of the program key.
                n.binding.sampler_binding.reset();
            } else if (std::holds_alternative<TextureBindingLayout>(entry->type)) {
                // The sampler is looked up in the texture's own group. A texture named without a
                // sampler is accepted as it is.
                if (sb.sampler_binding.has_value()) {
                    const BindGroupLayoutEntry* sampler =
                        layout.groups[sb.group]->find(*sb.sampler_binding);
                    if (sampler == nullptr ||
                        !std::holds_alternative<SamplerBindingLayout>(sampler->type)) {
                        return err(where + " samples with binding " +
                                   std::to_string(*sb.sampler_binding) +
                                   ", which is no sampler of the layout");
                    }
                }
            } else {
                return err(where +
                           " is a sampler: GLSL samples through the texture, so name the "
                           "texture and give it this sampler's binding");
            }
            named.push_back(std::move(n));
        }
    }
    return named;
}

}  // namespace

// Hands out units in list order and stores them in the program itself, so the program need not be
// in use. The result tells which group and binding belongs at which unit.
std::vector<PipelineBind> assign_units(GLuint program, const std::vector<NamedBinding>& named) {
    std::vector<PipelineBind> binds;
    // GL numbers uniform blocks, storage blocks and texture units separately, hence three
    // counters. For uniform A, texture T and uniform B the units are 0, 0 and 1.
    GLuint next_uniform = 0;
    GLuint next_storage = 0;
    GLuint next_texture = 0;
    for (const NamedBinding& n : named) {
        const ShaderBinding& sb = n.binding;
        PipelineBind bind{PipelineBind::Kind::texture, sb.group, sb.binding, std::nullopt, 0};
        if (n.kind == NamedBinding::Kind::uniform_buffer) {
            GLuint index = glGetUniformBlockIndex(program, sb.name.c_str());
            // GL drops resources the linked code does not use. They get no bind and take no unit,
            // so the numbers stay dense: if A is unused, B gets 0. The other two kinds are handled
            // alike.
            if (index == GL_INVALID_INDEX) {
                continue;
            }
            bind.kind = PipelineBind::Kind::uniform_buffer;
            bind.unit = next_uniform++;
            glUniformBlockBinding(program, index, bind.unit);
        } else if (n.kind == NamedBinding::Kind::storage_buffer) {
            GLuint index =
                glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, sb.name.c_str());
            if (index == GL_INVALID_INDEX) {
                continue;
            }
            bind.kind = PipelineBind::Kind::storage_buffer;
            bind.unit = next_storage++;
            glShaderStorageBlockBinding(program, index, bind.unit);
        } else {
            // The texture's unit also serves its sampler, so no unit of its own is handed out for
            // the sampler.
            bind.sampler_binding = sb.sampler_binding;
            GLint location = glGetUniformLocation(program, sb.name.c_str());
            if (location < 0) {
                continue;
            }
            bind.unit = next_texture++;
            glProgramUniform1i(program, location, static_cast<GLint>(bind.unit));
        }
        binds.push_back(bind);
    }
    return binds;
}

// Links a vertex stage with an optional fragment stage and gives the caller the new program to
// own. The shaders are only borrowed.
Result<GLuint> link_stages(GLuint vertex, std::optional<GLuint> fragment, const std::string& what) {
    const GLuint program = glCreateProgram();
    // This hint takes effect at linking, so it has to come before glLinkProgram for the binary to
    // be retrievable afterwards.
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(program, vertex);
    if (fragment.has_value()) {
        glAttachShader(program, *fragment);
    }
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // Detached whether or not linking worked: the program keeps its linked code, and a shader
    // still attached would not be freed when its module deletes it.
    glDetachShader(program, vertex);
    if (fragment.has_value()) {
        glDetachShader(program, *fragment);
    }
    if (linked != GL_TRUE) {
        // The log belongs to the program, so it is read before the program is deleted.
        std::string log = program_log(program);
        glDeleteProgram(program);
        return err(what + " does not link:\n" + log);
    }
    return program;
}

// Compiles one complete GLSL text. The caller owns the shader on success; on failure it is deleted
// here, after its log has been read.
Result<GLuint> compile_shader(GLenum stage, const std::string& source, const std::string& what) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    // With no lengths given, GL reads the text up to its closing zero.
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE) {
        std::string log = shader_log(shader);
        glDeleteShader(shader);
        return err(what + " does not compile:\n" + log);
    }
    return shader;
}

namespace {

// Compiles the stages and links them into a new program.
Result<GLuint> link_program(const RenderPipelineDescriptor& d, const ProgramKey& key) {
    // Shaders come from the modules' caches, so pipelines that share a stage compile it once. The
    // key must have been built from the same description: its fragment text is read whenever the
    // description has a fragment stage.
    KR_TRY(vertex, compile_stage(*d.vertex.module.impl_, GL_VERTEX_SHADER, d.vertex.entry_point,
                                 key.vertex));
    std::optional<GLuint> fragment;
    if (d.fragment.has_value()) {
        KR_TRY(compiled, compile_stage(*d.fragment->module.impl_, GL_FRAGMENT_SHADER,
                                       d.fragment->entry_point, *key.fragment));
        fragment = *compiled;
    }
    return link_stages(*vertex, fragment,
                       "shader \"" + d.vertex.module.impl_->descriptor.label + "\" (pipeline \"" +
                           d.label + "\", entries " + d.vertex.entry_point +
                           (d.fragment ? ", " + d.fragment->entry_point : std::string()) + ")");
}

// The device's program for the pipeline's stages: one it linked before,
// else one loaded from a kept binary, else one compiled, linked and kept.
Result<LinkedProgram> pipeline_program(
    DeviceCore& core, const RenderPipelineDescriptor& d,
    const std::vector<std::shared_ptr<ShaderModuleImpl>>& modules) {
    // The key holds the stage texts and resolved bindings but no blend, depth or vertex settings,
    // so pipelines that differ only in those share one program.
    ProgramKey key;
    KR_TRY(vertex_source,
           stage_source(*d.vertex.module.impl_, GL_VERTEX_SHADER, d.vertex.entry_point));
    key.vertex = std::move(*vertex_source);
    if (d.fragment.has_value()) {
        KR_TRY(source, stage_source(*d.fragment->module.impl_, GL_FRAGMENT_SHADER,
                                    d.fragment->entry_point));
        key.fragment = std::move(*source);
    }
    KR_TRY(named, named_bindings(*d.layout.impl_, modules));
    key.bindings = std::move(*named);
    const std::string text = program_key_text(key);
    if (auto found = core.programs.find(text); found != core.programs.end()) {
        ++core.program_counts.shared;
        // A copy is returned, but the GL program stays the device's and is deleted with it, so no
        // pipeline may delete it.
        return found->second;
    }
    LinkedProgram linked;
    // The binary is looked for only after the device's own programs. When none can be loaded, the
    // stages are compiled as usual and the result is kept for later.
    if (const std::optional<GLuint> loaded = load_program_binary(core, key)) {
        ++core.program_counts.from_binary;
        linked.program = *loaded;
    } else {
        KR_TRY(program, link_program(d, key));
        ++core.program_counts.compiled;
        linked.program = *program;
        keep_program_binary(core, key, linked.program);
    }
    if (!d.label.empty()) {
        // Only the pipeline that first made the program names it; later ones that share it return
        // earlier and do not change the label.
        glObjectLabel(GL_PROGRAM, linked.program, static_cast<GLsizei>(d.label.size()),
                      d.label.data());
    }
    // Done for loaded and freshly linked programs alike, since neither path above assigns units.
    // Later sharers get the same binds from the stored entry.
    linked.binds = assign_units(linked.program, key.bindings);
    core.programs.emplace(text, linked);
    return linked;
}

}  // namespace

DrawStateCounts Device::draw_state_counts() const {
    return impl_->draw_states.counts;
}

// Starts a warm-up with a budget of new draw states and clears the left-out flag, so that the
// answer of end_warm_up concerns this warm-up alone.
void Device::begin_warm_up(std::size_t new_states) const {
    DrawStateLedger& ledger = impl_->draw_states;
    ledger.warming = true;
    ledger.warm_new_left = new_states;
    ledger.warm_left_out = false;
}

bool Device::end_warm_up() const {
    DrawStateLedger& ledger = impl_->draw_states;
    ledger.warming = false;
    // Reads the flag and resets it in one step, so a second call without a new warm-up does not
    // repeat the answer.
    return std::exchange(ledger.warm_left_out, false);
}

ProgramCounts Device::program_counts() const {
    return impl_->program_counts;
}

// Only records the folder. Programs the device already holds are found before any binary is
// considered, so calling this before pipelines are made gives it the widest effect.
void Device::keep_program_binaries(const std::filesystem::path& folder) const {
    impl_->binary_folder = folder;
}

// Makes no GL call: the source is only copied, and errors in it appear when create_render_pipeline
// first needs a stage.
ShaderModule Device::create_shader_module(const ShaderModuleDescriptor& descriptor) const {
    auto impl = std::make_shared<ShaderModuleImpl>();
    impl->core = impl_;
    impl->descriptor = descriptor;
    ShaderModule module;
    module.impl_ = std::move(impl);
    return module;
}

ShaderModuleImpl::~ShaderModuleImpl() {
    // A module that never compiled anything owns no GL objects, so the context is not switched for
    // it.
    if (stages.empty()) {
        return;
    }
    core->make_current();
    for (const auto& [key, shader] : stages) {
        glDeleteShader(shader);
    }
}

Result<RenderPipeline> Device::create_render_pipeline(const RenderPipelineDescriptor& d) const {
    if (!d.layout.valid()) {
        return err("pipeline \"" + d.label + "\" has no layout");
    }
    if (!d.vertex.module.valid() || (d.fragment.has_value() && !d.fragment->module.valid())) {
        return err("pipeline \"" + d.label + "\" has no shader module");
    }
    impl_->make_current();
    // When one module holds both stages it is listed once, so its bindings are not walked twice.
    std::vector<std::shared_ptr<ShaderModuleImpl>> modules{d.vertex.module.impl_};
    if (d.fragment.has_value() && d.fragment->module.impl_ != d.vertex.module.impl_) {
        modules.push_back(d.fragment->module.impl_);
    }
    KR_TRY(program, pipeline_program(*impl_, d, modules));

    auto impl = std::make_shared<RenderPipelineImpl>();
    impl->core = impl_;
    impl->label = d.label;
    // Borrowed from the device's programs. The core pointer held above keeps it alive for as long
    // as the pipeline.
    impl->program = program->program;
    impl->binds = program->binds;
    impl->state_key = pipeline_state_key(impl->program, d);

    glCreateVertexArrays(1, &impl->vertex_array);
    // The slot number doubles as the GL binding index, so buffers must later be bound at the index
    // their layout has in this list.
    for (std::size_t slot = 0; slot < d.vertex.buffers.size(); ++slot) {
        const VertexBufferLayout& layout = d.vertex.buffers[slot];
        auto binding = static_cast<GLuint>(slot);
        // A GL vertex array format has no stride; it is given when a buffer is bound, so it is
        // kept here for that moment.
        impl->strides.push_back(layout.array_stride);
        // A divisor of 1 moves on once per instance, and 0 moves on with each vertex.
        glVertexArrayBindingDivisor(impl->vertex_array, binding,
                                    layout.step_mode == VertexStepMode::instance ? 1 : 0);
        for (const VertexAttribute& a : layout.attributes) {
            GlAttribute f = gl_attribute(a.format);
            GLuint location = a.shader_location;
            glEnableVertexArrayAttrib(impl->vertex_array, location);
            if (f.integer) {
                // The integer call is needed for shader inputs of integer type; the other call
                // would convert the values to floats. The offset counts from the start of a
                // vertex: with stride 20 and offset 12, vertex 2 is read at byte 52.
                glVertexArrayAttribIFormat(impl->vertex_array, location, f.components, f.type,
                                           static_cast<GLuint>(a.offset));
            } else {
                glVertexArrayAttribFormat(impl->vertex_array, location, f.components, f.type,
                                          f.normalized ? GL_TRUE : GL_FALSE,
                                          static_cast<GLuint>(a.offset));
            }
            glVertexArrayAttribBinding(impl->vertex_array, location, binding);
        }
    }
    switch (d.primitive.topology) {
        case PrimitiveTopology::line_list:
            impl->topology = GL_LINES;
            break;
        case PrimitiveTopology::triangle_list:
            impl->topology = GL_TRIANGLES;
            break;
        case PrimitiveTopology::triangle_strip:
            impl->topology = GL_TRIANGLE_STRIP;
            break;
    }
    impl->primitive = d.primitive;
    impl->depth_stencil = d.depth_stencil;
    if (d.fragment.has_value()) {
        impl->targets = d.fragment->targets;
    }
    impl->layout = d.layout.impl_;
    // The list is moved from here, so nothing after this line may use it. Holding the modules and
    // the layout keeps them alive with the pipeline.
    impl->modules = std::move(modules);
    RenderPipeline pipeline;
    pipeline.impl_ = std::move(impl);
    return pipeline;
}

// Deletes the vertex array only, because other pipelines may be using the same program.
RenderPipelineImpl::~RenderPipelineImpl() {
    core->make_current();
    glDeleteVertexArrays(1, &vertex_array);
}

// Puts the pipeline's fixed-function state into GL; run when a pass sets it.
void apply_pipeline_state(const RenderPipelineImpl& p) {
    // GL keeps state between pipelines, so the settings below are written in both directions: what
    // this pipeline does not use is switched off, or the previous one's choice would leak into its
    // draws.
    glUseProgram(p.program);
    glBindVertexArray(p.vertex_array);
    if (p.primitive.cull_mode == CullMode::none) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(p.primitive.cull_mode == CullMode::front ? GL_FRONT : GL_BACK);
    }
    // Clip control's upper-left origin keeps facing as seen in clip space
    // (y up), which is WebGPU's rule too.
    glFrontFace(p.primitive.front_face == FrontFace::ccw ? GL_CCW : GL_CW);
    if (p.depth_stencil.has_value()) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(gl_compare_function(p.depth_stencil->depth_compare));
        glDepthMask(p.depth_stencil->depth_write_enabled ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
        // The depth mask also governs depth clears in GL, so a clear that follows depends on the
        // mask being set again.
        glDepthMask(GL_FALSE);
    }
    // Stencil testing is off for all pipelines, also with a format that has stencil bits.
    glDisable(GL_STENCIL_TEST);
    // Only the pipeline's own targets are touched, and a pipeline without a fragment stage has
    // none. Other indices keep their earlier mask and blend state.
    for (std::size_t i = 0; i < p.targets.size(); ++i) {
        const ColorTargetState& t = p.targets[i];
        auto index = static_cast<GLuint>(i);
        // Set before the blend check, because the mask applies to unblended targets too. It limits
        // colour clears as well as draws.
        glColorMaski(
            index, (t.write_mask & ColorWrites::RED) != 0, (t.write_mask & ColorWrites::GREEN) != 0,
            (t.write_mask & ColorWrites::BLUE) != 0, (t.write_mask & ColorWrites::ALPHA) != 0);
        if (!t.blend.has_value()) {
            glDisablei(GL_BLEND, index);
            // The equation and factors may stay as they were, since GL ignores them while blending
            // is off for this index.
            continue;
        }
        // Indexed by the blend operation's value, so the order must follow that enum.
        static const GLenum kOperations[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT,
                                             GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
        const BlendState& b = *t.blend;
        glEnablei(GL_BLEND, index);
        glBlendEquationSeparatei(index, kOperations[static_cast<int>(b.color.operation)],
                                 kOperations[static_cast<int>(b.alpha.operation)]);
        // Colour and alpha take separate factors. With src_alpha and one_minus_src_alpha under
        // addition, a source of 0.8 at alpha 0.25 over 0.4 gives 0.25 * 0.8 + 0.75 * 0.4 = 0.5. GL
        // ignores the factors for the min and max operations.
        glBlendFuncSeparatei(
            index, gl_blend_factor(b.color.src_factor), gl_blend_factor(b.color.dst_factor),
            gl_blend_factor(b.alpha.src_factor), gl_blend_factor(b.alpha.dst_factor));
    }
}

}  // namespace kr::render::gpu
