/*
 * Keeps one census for the whole process, with a tally for each pipeline label. The replay calls
 * census_begin_draw and census_end_draw around a draw to start and end its GL queries, and the
 * results are read only when the census closes. The state has no lock and the queries belong to
 * the GL context, so the calls must stay on that context's thread.
 */
#include "render/gpu/draw_census.h"

#include <epoxy/gl.h>

#include <array>
#include <utility>

#include "render/gpu/draw_census_hooks.h"

namespace kr::render::gpu {

namespace {

// What each draw is measured by, in the order of the entry's fields.
constexpr std::array<GLenum, 3> kTargets{GL_VERTEX_SHADER_INVOCATIONS_ARB,
                                         GL_FRAGMENT_SHADER_INVOCATIONS_ARB, GL_TIME_ELAPSED};

struct Tally {
    std::string pipeline;
    std::uint64_t draws = 0;
    std::array<std::vector<GLuint>, 3> queries;  // per target of kTargets
};

struct Census {
    bool open = false;
    bool invocations = false;
    std::vector<Tally> tallies;
    // True between a begin that started queries and its end, so an end without one does nothing.
    bool drawing = false;
};

Census& census() {
    static Census c;
    return c;
}

// The sum of the queries' results; the queries are deleted.
std::uint64_t take_results(std::vector<GLuint>& queries) {
    std::uint64_t sum = 0;
    for (const GLuint q : queries) {
        GLuint64 n = 0;
        // This read blocks until the GPU has the result, so it is left to the close and not done
        // after each draw.
        glGetQueryObjectui64v(q, GL_QUERY_RESULT, &n);
        sum += n;
    }
    if (!queries.empty()) {
        glDeleteQueries(static_cast<GLsizei>(queries.size()), queries.data());
    }
    queries.clear();
    return sum;
}

}  // namespace

bool draw_census_counts_fragments() {
    return epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
}

void open_draw_census() {
    Census& c = census();
    c = Census{};
    c.open = true;
    // Settled once per census, so that begin and end walk the same range of kTargets.
    c.invocations = draw_census_counts_fragments();
}

std::vector<DrawCensusEntry> close_draw_census() {
    Census& c = census();
    std::vector<DrawCensusEntry> out;
    for (Tally& t : c.tallies) {
        DrawCensusEntry e;
        e.pipeline = t.pipeline;
        e.draws = t.draws;
        // Without invocation counting the first two lists are empty and sum to 0.
        e.vertices = take_results(t.queries[0]);
        e.fragments = take_results(t.queries[1]);
        e.nanoseconds = take_results(t.queries[2]);
        out.push_back(std::move(e));
    }
    c = Census{};
    return out;
}

void census_begin_draw(const std::string& pipeline) {
    Census& c = census();
    if (!c.open) {
        return;
    }
    Tally* tally = nullptr;
    // New labels are appended, which keeps the tallies in order of first draw. The pointer is used
    // only within this call, since a later push_back may move the elements.
    for (Tally& t : c.tallies) {
        if (t.pipeline == pipeline) {
            tally = &t;
            break;
        }
    }
    if (tally == nullptr) {
        c.tallies.push_back(Tally{pipeline, 0, {}});
        tally = &c.tallies.back();
    }
    ++tally->draws;
    // Starting at 2 leaves just the elapsed time query. GL allows one active query per target, so
    // draws must not nest.
    for (std::size_t k = c.invocations ? 0 : 2; k < kTargets.size(); ++k) {
        GLuint q = 0;
        glGenQueries(1, &q);
        glBeginQuery(kTargets[k], q);
        tally->queries[k].push_back(q);
    }
    c.drawing = true;
}

void census_end_draw() {
    Census& c = census();
    if (!c.drawing) {
        return;
    }
    for (std::size_t k = c.invocations ? 0 : 2; k < kTargets.size(); ++k) {
        glEndQuery(kTargets[k]);
    }
    c.drawing = false;
}

}  // namespace kr::render::gpu
