/*
 * Lays out a text job into coloured runs with the toolkit's own font metrics. The job's sections
 * are first joined into one string, which is broken into lines as byte ranges; each line is then
 * cut again at the section borders, so that every run has one colour and one offset. All positions
 * are in points, relative to the text's top-left corner. The font comes from toolkit_font, which
 * the painter asks with the same arguments when it draws.
 */
#include "menu/toolkit_text.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <string>

#include "render/gui/toolkit_layer.h"

namespace kr::menu {

namespace {

// Byte offsets into the joined text, the end excluded. Neither the line feed nor the blanks
// trimmed at a wrap are inside.
struct LineSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The byte after the UTF-8 character at `at`.
std::size_t next_character(const std::string& text, std::size_t at) {
    // Bytes of the form 10xxxxxx continue a character, so a two-byte character at 4 gives 6.
    // Cutting elsewhere would split it between two lines.
    std::size_t i = at + 1;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) {
        ++i;
    }
    return i;
}

float width_of(const ImFont& font, float size, const std::string& text, std::size_t begin,
               std::size_t end) {
    if (begin >= end) {
        return 0.0f;
    }
    // FLT_MAX and a wrap width of 0 switch off the toolkit's own limits: the range is measured as
    // one line.
    return font.CalcTextSizeA(size, FLT_MAX, 0.0f, text.data() + begin, text.data() + end).x;
}

// The lines of `text`, at most `limit` of them.
std::vector<LineSpan> break_lines(const ImFont& font, float size, const std::string& text,
                                  std::optional<float> wrap_width, std::size_t limit) {
    // "ab\n\ncd" gives [0, 2), [3, 3) and [4, 6): an empty line in the middle is kept. An empty
    // text gives one empty line.
    std::vector<LineSpan> lines;
    std::size_t pos = 0;
    // The wrap function takes the ratio to the baked size, not the size itself.
    const float scale = font.FontSize > 0.0f ? size / font.FontSize : 1.0f;
    while (lines.size() < limit) {
        const std::size_t feed = text.find('\n', pos);
        const std::size_t line_end = feed == std::string::npos ? text.size() : feed;
        if (!wrap_width || pos == line_end) {
            lines.push_back({pos, line_end});
        } else {
            while (pos < line_end && lines.size() < limit) {
                const char* brk = font.CalcWordWrapPositionA(scale, text.data() + pos,
                                                             text.data() + line_end, *wrap_width);
                std::size_t cut = static_cast<std::size_t>(brk - text.data());
                // Nothing fits: one character per line, as the toolkit does.
                if (cut <= pos) {
                    cut = std::min(next_character(text, pos), line_end);
                }
                // Blanks at a break belong to neither line: those before the cut are trimmed here
                // and those after it are skipped below, so they do not widen a line or shift its
                // centring.
                std::size_t shown = cut;
                while (shown > pos && (text[shown - 1] == ' ' || text[shown - 1] == '\t')) {
                    --shown;
                }
                lines.push_back({pos, shown});
                // The cut lies past the old position by now, so each round consumes at least one
                // byte and the loop ends.
                pos = cut;
                while (pos < line_end && (text[pos] == ' ' || text[pos] == '\t')) {
                    ++pos;
                }
            }
        }
        if (feed == std::string::npos) {
            break;
        }
        pos = feed + 1;
        // A text ending in a line feed has no empty last line.
        if (pos == text.size()) {
            break;
        }
    }
    return lines;
}

}  // namespace

const ImFont* toolkit_font(ImGuiContext* context, FontFamily family, float size,
                           float pixels_per_point) {
    return render::gui_font_at(context, family_name(family),
                               render::font_bake_pixels(size, pixels_per_point));
}

LaidOutText lay_out_toolkit_text(ImGuiContext* context, TextLayoutJob job, float pixels_per_point) {
    LaidOutText out;
    const float size = std::max(job.size, 0.0f);
    const ImFont* font = toolkit_font(context, job.family, size, pixels_per_point);
    // Without a font, or with no lines allowed, the result carries only the job, with no runs and
    // its default measures.
    if (font == nullptr || job.max_lines == std::optional<std::size_t>{0}) {
        out.job = std::move(job);
        return out;
    }
    // Joining the sections lets a line wrap by its full width even where the colour changes inside
    // it. section_end holds where each one stops in the joined text.
    std::string all;
    std::vector<std::size_t> section_end;
    for (const TextSection& section : job.sections) {
        all += section.text;
        section_end.push_back(all.size());
    }
    const std::vector<LineSpan> lines =
        break_lines(*font, size, all, job.wrap_width, job.max_lines.value_or(SIZE_MAX));
    std::vector<float> line_width;
    float widest = 0.0f;
    for (const LineSpan& line : lines) {
        line_width.push_back(width_of(*font, size, all, line.begin, line.end));
        widest = std::max(widest, line_width.back());
    }
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Lines are centred within the widest line, not within the wrap width: with a widest of
        // 100, a line of 60 starts at 20.
        const float shift = job.centred ? (widest - line_width[l]) * 0.5f : 0.0f;
        std::size_t begin = 0;
        for (std::size_t s = 0; s < job.sections.size(); ++s) {
            // The run is the overlap of section and line. Sections [0, 4) and [4, 8) on a line [2,
            // 8) give the runs [2, 4) and [4, 8). The next section's begin is set before the skip,
            // so that empty overlaps do not upset it.
            const std::size_t a = std::max(begin, lines[l].begin);
            const std::size_t b = std::min(section_end[s], lines[l].end);
            begin = section_end[s];
            if (a >= b) {
                continue;
            }
            // The x offset is the width of the line's text before the run, and line l starts l
            // font sizes down.
            out.runs.push_back({all.substr(a, b - a),
                                job.sections[s].colour,
                                {shift + width_of(*font, size, all, lines[l].begin, a),
                                 static_cast<float>(l) * size}});
        }
    }
    out.width = widest;
    out.height = static_cast<float>(std::max<std::size_t>(lines.size(), 1)) * size;
    // The toolkit places glyphs from the line's top, the face's ascent above
    // the baseline.
    out.baseline = font->FontSize > 0.0f ? font->Ascent * size / font->FontSize : 0.8f * size;
    // Moved last, since the sections, the wrap width and the centring are read from the job until
    // here.
    out.job = std::move(job);
    return out;
}

}  // namespace kr::menu
