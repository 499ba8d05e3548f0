// Linked programs kept as files between runs: each file holds a program's
// key (its stages' sources and bindings), so that the next start links it
// while the menu runs, and the driver's binary of it where the driver gives
// one, so that linking it is loading it. A binary is only good for the
// driver that made it: every file says which driver and GL version it comes
// from and the hashes and lengths of what it holds, and any file that does
// not match exactly, or is cut short, is removed rather than handed to GL.
//
// The layout: "KRPROG1\n"; the driver's vendor and renderer, then the GL
// version; the hash of the key's text; the vertex source, 1 and the fragment
// source or 0 and an empty text, the number of bindings and for each its
// name, group, binding, sampler binding + 1 (0 for none) and kind; the
// binary's format (0 for none), length and hash; the binary. A text is its
// length and its bytes; numbers are 64-bit little-endian.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include "platform/file_read.h"
#include "platform/file_write.h"
#include "render/gpu/gl_objects.h"

namespace kr::render::gpu {

namespace {

// The first bytes of every kept program; the digit is the layout's version.
constexpr std::string_view kMagic = "KRPROG1\n";

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text == nullptr ? std::string() : std::string(text);
}

// The driver a binary belongs to, and its version.
std::string driver_name() {
    return gl_text(GL_VENDOR) + "\n" + gl_text(GL_RENDERER);
}

void put_u64(std::string& out, std::uint64_t value) {
    for (int k = 0; k < 8; ++k) {
        out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
}

void put_text(std::string& out, std::string_view text) {
    put_u64(out, text.size());
    out += text;
}

// Reads the header's fields in order; any read past the end fails it.
class HeaderReader {
public:
    explicit HeaderReader(std::string_view bytes) : bytes_(bytes) {}

    std::optional<std::uint64_t> u64() {
        if (bytes_.size() - at_ < 8) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (int k = 0; k < 8; ++k) {
            value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + k])} << (8 * k);
        }
        at_ += 8;
        return value;
    }
    std::optional<std::string_view> bytes(std::uint64_t count) {
        if (bytes_.size() - at_ < count) {
            return std::nullopt;
        }
        std::string_view out = bytes_.substr(at_, count);
        at_ += count;
        return out;
    }
    std::optional<std::string_view> text() {
        const auto length = u64();
        return length ? bytes(*length) : std::nullopt;
    }
    bool at_end() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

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

// What one kept file holds, read from its bytes when the header fits this
// driver and every length and hash holds.
struct KeptProgram {
    ProgramKey key;
    std::uint64_t format = 0;
    std::string_view binary;
};

std::optional<KeptProgram> read_kept(std::string_view bytes) {
    HeaderReader in(bytes);
    const auto magic = in.bytes(kMagic.size());
    const auto driver = in.text();
    const auto version = in.text();
    const auto hash = in.u64();
    if (!magic || *magic != kMagic || !driver || *driver != driver_name() || !version ||
        *version != gl_text(GL_VERSION) || !hash) {
        return std::nullopt;
    }
    KeptProgram kept;
    const auto vertex = in.text();
    const auto has_fragment = in.u64();
    const auto fragment = in.text();
    const auto count = in.u64();
    if (!vertex || !has_fragment || *has_fragment > 1 || !fragment || !count) {
        return std::nullopt;
    }
    kept.key.vertex = std::string(*vertex);
    if (*has_fragment == 1) {
        kept.key.fragment = std::string(*fragment);
    }
    for (std::uint64_t k = 0; k < *count; ++k) {
        const auto name = in.text();
        const auto group = in.u64();
        const auto binding = in.u64();
        const auto sampler = in.u64();
        const auto kind = in.u64();
        if (!name || !group || !binding || !sampler || !kind || *kind > 2 || *group > UINT32_MAX ||
            *binding > UINT32_MAX || *sampler > UINT32_MAX) {
            return std::nullopt;
        }
        NamedBinding n{{std::string(*name), static_cast<std::uint32_t>(*group),
                        static_cast<std::uint32_t>(*binding), std::nullopt},
                       static_cast<NamedBinding::Kind>(*kind)};
        if (*sampler != 0) {
            n.binding.sampler_binding = static_cast<std::uint32_t>(*sampler - 1);
        }
        kept.key.bindings.push_back(std::move(n));
    }
    const auto format = in.u64();
    const auto length = in.u64();
    const auto binary_hash = in.u64();
    if (!format || !length || !binary_hash ||
        *hash != program_key_hash(program_key_text(kept.key))) {
        return std::nullopt;
    }
    // The driver is never handed bytes other than those it gave.
    const auto binary = in.bytes(*length);
    if (!binary || !in.at_end() || binary->size() > static_cast<std::size_t>(INT32_MAX) ||
        program_key_hash(*binary) != *binary_hash) {
        return std::nullopt;
    }
    kept.format = *format;
    kept.binary = *binary;
    return kept;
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

std::uint64_t program_key_hash(std::string_view text) {
    // FNV-1a, 64 bits: the same on every build, unlike std::hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string program_key_text(const ProgramKey& key) {
    std::string text = "vertex\n" + key.vertex;
    if (key.fragment) {
        text += "\nfragment\n" + *key.fragment;
    }
    text += "\nbindings\n";
    for (const NamedBinding& n : key.bindings) {
        const ShaderBinding& b = n.binding;
        text += b.name + ' ' + std::to_string(b.group) + ' ' + std::to_string(b.binding) + ' ' +
                (b.sampler_binding ? std::to_string(*b.sampler_binding) : "-") + ' ' +
                std::to_string(static_cast<int>(n.kind)) + '\n';
    }
    return text;
}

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
    const std::optional<KeptProgram> kept = read_kept(*file);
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
    std::string out(kMagic);
    put_text(out, driver_name());
    put_text(out, gl_text(GL_VERSION));
    put_u64(out, program_key_hash(text));
    put_text(out, key.vertex);
    put_u64(out, key.fragment ? 1 : 0);
    put_text(out, key.fragment ? *key.fragment : std::string());
    put_u64(out, key.bindings.size());
    for (const NamedBinding& n : key.bindings) {
        put_text(out, n.binding.name);
        put_u64(out, n.binding.group);
        put_u64(out, n.binding.binding);
        put_u64(out, n.binding.sampler_binding ? std::uint64_t{*n.binding.sampler_binding} + 1 : 0);
        put_u64(out, static_cast<std::uint64_t>(n.kind));
    }
    put_u64(out, format);
    put_u64(out, binary.size());
    put_u64(out, program_key_hash(binary));
    out += binary;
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
        const std::optional<KeptProgram> kept = read_kept(*file);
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
