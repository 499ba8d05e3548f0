// Linked programs kept as files between runs: each file holds a program's
// key (its stages' sources and bindings), so that the next start links it
// while the menu runs, and the driver's binary of it where the driver gives
// one, so that linking it is loading it. A binary is only good for the
// driver that made it: every file says which driver and GL version it comes
// from and the hashes and lengths of what it holds, and any file that does
// not match exactly, or is cut short, is removed rather than handed to GL.
// The file layout is program_file.h's.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "render/gpu/gl_objects.h"
#include "render/gpu/program_file.h"

namespace kr::render::gpu {

namespace {

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text == nullptr ? std::string() : std::string(text);
}

// The driver a binary belongs to, and its version.
std::string driver_name() {
    return gl_text(GL_VENDOR) + "\n" + gl_text(GL_RENDERER);
}

// The file's name for a key's text.
std::filesystem::path program_file(const std::filesystem::path& folder, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::uint64_t hash = program_key_hash(text);
    std::string name(16, '0');
    for (int k = 15; k >= 0; --k) {
        name[static_cast<std::size_t>(k)] = kHex[hash & 0xF];
        hash >>= 4;
    }
    return folder / (name + ".bin");
}

void drop_file(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The program from the kept binary; none when there is none or the driver
// refuses it.
std::optional<GLuint> program_from_binary(const KeptProgram& kept) {
    if (kept.format == 0 || kept.binary.empty()) {
        return std::nullopt;
    }
    const GLuint program = glCreateProgram();
    glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glProgramBinary(program, static_cast<GLenum>(kept.format), kept.binary.data(),
                    static_cast<GLsizei>(kept.binary.size()));
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        glDeleteProgram(program);
        return std::nullopt;
    }
    return program;
}

}  // namespace

std::optional<GLuint> load_program_binary(const DeviceCore& core, const ProgramKey& key) {
    if (!core.binary_folder) {
        return std::nullopt;
    }
    const std::string text = program_key_text(key);
    const std::filesystem::path path = program_file(*core.binary_folder, text);
    auto file = platform::read_whole_file(path);
    if (!file.ok()) {
        return std::nullopt;
    }
    const std::optional<KeptProgram> kept =
        read_kept_program(*file, driver_name(), gl_text(GL_VERSION));
    if (!kept || program_key_text(kept->key) != text) {
        drop_file(path);
        return std::nullopt;
    }
    const std::optional<GLuint> program = program_from_binary(*kept);
    if (!program && kept->format != 0) {
        // The driver refused what it would once have made: compile again.
        drop_file(path);
    }
    return program;
}

void keep_program_binary(const DeviceCore& core, const ProgramKey& key, GLuint program) {
    if (!core.binary_folder) {
        return;
    }
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    GLint length = 0;
    if (formats > 0) {
        glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    }
    std::string binary(static_cast<std::size_t>(std::max(length, 0)), '\0');
    GLenum format = 0;
    if (length > 0) {
        GLsizei written = 0;
        glGetProgramBinary(program, length, &written, &format, binary.data());
        binary.resize(static_cast<std::size_t>(std::max(written, 0)));
    }
    if (binary.empty()) {
        format = 0;
    }
    const std::string text = program_key_text(key);
    const std::string out =
        kept_program_bytes({key, format, std::move(binary)}, driver_name(), gl_text(GL_VERSION));
    std::error_code ignored;
    std::filesystem::create_directories(*core.binary_folder, ignored);
    // A program not kept is compiled again next time: nothing to report.
    (void)platform::replace_file_atomically(program_file(*core.binary_folder, text), out);
}

bool Device::gives_program_binaries() const {
    impl_->make_current();
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
}

std::size_t Device::link_kept_programs(std::size_t most) const {
    DeviceCore& core = *impl_;
    if (!core.binary_folder) {
        return 0;
    }
    if (!core.kept_to_link) {
        std::vector<std::filesystem::path> files;
        std::error_code failed;
        for (auto it = std::filesystem::directory_iterator(*core.binary_folder, failed);
             !failed && it != std::filesystem::directory_iterator(); it.increment(failed)) {
            if (it->path().extension() == ".bin") {
                files.push_back(it->path());
            }
        }
        // Taken from the back: the first name first.
        std::sort(files.rbegin(), files.rend());
        core.kept_to_link = std::move(files);
    }
    core.make_current();
    std::size_t linked = 0;
    while (linked < most && !core.kept_to_link->empty()) {
        const std::filesystem::path path = std::move(core.kept_to_link->back());
        core.kept_to_link->pop_back();
        auto file = platform::read_whole_file(path);
        if (!file.ok()) {
            continue;
        }
        const std::optional<KeptProgram> kept =
            read_kept_program(*file, driver_name(), gl_text(GL_VERSION));
        if (!kept) {
            drop_file(path);
            continue;
        }
        std::string text = program_key_text(kept->key);
        if (path != program_file(*core.binary_folder, text)) {
            drop_file(path);
            continue;
        }
        if (core.programs.contains(text)) {
            continue;
        }
        std::optional<GLuint> program = program_from_binary(*kept);
        if (program) {
            ++core.program_counts.from_binary;
        } else {
            auto vertex = compile_shader(GL_VERTEX_SHADER, kept->key.vertex, "kept program");
            if (!vertex.ok()) {
                drop_file(path);
                continue;
            }
            std::optional<GLuint> fragment;
            if (kept->key.fragment) {
                auto compiled =
                    compile_shader(GL_FRAGMENT_SHADER, *kept->key.fragment, "kept program");
                if (!compiled.ok()) {
                    glDeleteShader(*vertex);
                    drop_file(path);
                    continue;
                }
                fragment = *compiled;
            }
            auto made = link_stages(*vertex, fragment, "kept program");
            glDeleteShader(*vertex);
            if (fragment) {
                glDeleteShader(*fragment);
            }
            if (!made.ok()) {
                drop_file(path);
                continue;
            }
            program = *made;
            ++core.program_counts.compiled;
            if (kept->format != 0) {
                // The binary was refused: keep the one this driver gives now.
                keep_program_binary(core, kept->key, *program);
            }
        }
        core.programs.emplace(std::move(text),
                              LinkedProgram{*program, assign_units(*program, kept->key.bindings)});
        ++linked;
    }
    return linked;
}

}  // namespace kr::render::gpu
