// JPEG through libjpeg-turbo. Its errors end in a longjmp back to the one
// frame that set it, so the frames between hold nothing with a destructor:
// the pixels live in the caller's Picture, the message in a plain array.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include <jpeglib.h>
// After jpeglib.h, which it needs: the codes of the warnings.
#include <jerror.h>

#include "assets/picture_formats.h"

namespace kr::assets::picture_formats {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // A warning that the pixels are damaged came while the header was read;
    // `message` holds it.
    bool damaged;
    // From the decode on, such a warning ends the read at once.
    bool decoding;
};

[[noreturn]] void jpeg_failed(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg reads on past the end of a file cut short, or past a damaged
// scan, as if the rest were zeros: a handful of bytes claiming a large size
// would decode to a whole picture, mostly grey. Those warnings refuse the
// file. Stray bytes between segments, an odd colour profile or an unknown
// revision leave the pixels whole and are let through, as every viewer does.
void jpeg_warning(j_common_ptr cinfo, int level) {
    if (level >= 0) {
        return;  // trace messages
    }
    const int code = cinfo->err->msg_code;
    if (code != JWRN_JPEG_EOF && code != JWRN_HIT_MARKER && code != JWRN_HUFF_BAD_CODE &&
        code != JWRN_ARITH_BAD_CODE && code != JWRN_MUST_RESYNC) {
        return;
    }
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    if (errors->decoding) {
        jpeg_failed(cinfo);
    }
    // While the header is read, the header reader's own error for what the
    // end left it is the clearer text; the warning stands only when there is
    // none.
    if (!errors->damaged) {
        (*cinfo->err->format_message)(cinfo, errors->message);
        errors->damaged = true;
    }
}

// Whether the entropy-coded data left after the header can hold the scan's
// blocks: every block of a Huffman-coded sequential scan, or of a first
// progressive scan of DC coefficients, takes at least one bit. An
// arithmetic-coded scan, or a progressive one of AC coefficients (whose runs
// of end-of-band cover many blocks a code), has no such bound.
bool data_may_hold_the_scan(const jpeg_decompress_struct& cinfo) {
    if (cinfo.arith_code || (cinfo.progressive_mode && cinfo.Ss != 0)) {
        return true;
    }
    std::uint64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* c = cinfo.cur_comp_info[i];
        blocks += std::uint64_t{c->width_in_blocks} * c->height_in_blocks;
    }
    return blocks <= std::uint64_t{cinfo.src->bytes_in_buffer} * 8;
}

// stb_image's 8-bit product with rounding, for the colours of a CMYK file.
std::uint8_t times_255ths(unsigned x, unsigned y) {
    const unsigned t = x * y + 128;
    return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}

// Reads the header (and with `pixels` decodes into `out`) of a JPEG; false
// with `why` set when libjpeg or the size check refuses it.
bool run_jpeg(std::span<const std::uint8_t> bytes, ReadStep step, SampleForm form,
              PictureHeader& header, Picture& out, std::string& why) {
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_failed;
    errors.manager.emit_message = jpeg_warning;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        why = errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // libjpeg would stand in the standard tables for a Huffman table the
    // scan names and no segment defined; such a file is broken, not a
    // motion-JPEG frame, and is refused like the other broken ones.
    for (int i = 0; i < cinfo.comps_in_scan; ++i) {
        const jpeg_component_info* c = cinfo.cur_comp_info[i];
        const auto missing = [](JHUFF_TBL* const* tables, int n) {
            return n < 0 || n >= NUM_HUFF_TBLS || tables[n] == nullptr;
        };
        const char* kind = nullptr;
        int table = 0;
        if (cinfo.Ss == 0 && cinfo.Ah == 0 && missing(cinfo.dc_huff_tbl_ptrs, c->dc_tbl_no)) {
            kind = "DC";
            table = c->dc_tbl_no;
        } else if (cinfo.Se != 0 && missing(cinfo.ac_huff_tbl_ptrs, c->ac_tbl_no)) {
            kind = "AC";
            table = c->ac_tbl_no;
        }
        if (!cinfo.arith_code && kind != nullptr) {
            jpeg_destroy_decompress(&cinfo);
            why = std::string("the scan names ") + kind + " Huffman table " +
                  std::to_string(table) + ", which no segment defines";
            return false;
        }
    }
    header.width = cinfo.image_width;
    header.height = cinfo.image_height;
    header.channels = cinfo.num_components;
    if (step == ReadStep::header) {
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    if (auto refused = size_refusal(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        why = std::move(*refused);
        return false;
    }
    if (errors.damaged) {
        jpeg_destroy_decompress(&cinfo);
        why = errors.message;
        return false;
    }
    // Refused before the pixels are allocated: a file of a few bytes may
    // claim a picture of many megabytes.
    if (!data_may_hold_the_scan(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        why = data_ends_early(cinfo.image_width, cinfo.image_height);
        return false;
    }
    errors.decoding = true;
    // The settings closest to the decoder the game had before: the exact
    // integer transform and smooth chroma upsampling.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // As stored, a grey file stays grey; colour comes as RGB below.
    const bool grey = form == SampleForm::as_stored && cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : JCS_EXT_RGBA);
    jpeg_start_decompress(&cinfo);
    out = rgba_picture(cinfo.output_width, cinfo.output_height);
    auto& samples = std::get<std::vector<std::uint8_t>>(out.samples);
    const std::size_t stride = std::size_t{cinfo.output_width} * (grey ? 1 : 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = samples.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_destroy_decompress(&cinfo);
    if (cmyk) {
        // Four inverted inks as Adobe writes them (libjpeg has already turned
        // YCCK into CMYK): each colour is ink × black.
        for (std::size_t i = 0; i < samples.size(); i += 4) {
            const unsigned k = samples[i + 3];
            samples[i] = times_255ths(samples[i], k);
            samples[i + 1] = times_255ths(samples[i + 1], k);
            samples[i + 2] = times_255ths(samples[i + 2], k);
            samples[i + 3] = 255;
        }
    }
    if (grey) {
        samples.resize(samples.size() / 4);
        out.layout = PixelLayout::grey;
    } else if (form == SampleForm::as_stored) {
        // A JPEG holds no alpha: RGB, as stored.
        for (std::size_t i = 0, o = 0; i < samples.size(); i += 4, o += 3) {
            samples[o] = samples[i];
            samples[o + 1] = samples[i + 1];
            samples[o + 2] = samples[i + 2];
        }
        samples.resize(samples.size() / 4 * 3);
        out.layout = PixelLayout::rgb;
    }
    return true;
}

}  // namespace

Result<Picture> read_jpeg(std::span<const std::uint8_t> bytes, ReadStep step, PictureHeader& header,
                          SampleForm form) {
    Picture picture;
    std::string why;
    if (!run_jpeg(bytes, step, form, header, picture, why)) {
        return err(std::move(why));
    }
    return picture;
}

}  // namespace kr::assets::picture_formats
