#include "render/gpu/draw_census.h"

#include <epoxy/gl.h>

#include <utility>

#include "render/gpu/draw_census_hooks.h"

namespace kr::render::gpu {

namespace {

struct Tally {
    std::string pipeline;
    std::uint64_t draws = 0;
    std::vector<GLuint> queries;
    std::vector<GLuint> timers;
    std::vector<GLuint> vertex_queries;
};

struct Census {
    bool open = false;
    bool fragments = false;
    std::vector<Tally> tallies;
    GLuint current = 0;
    GLuint timer = 0;
    GLuint vertices = 0;
};

Census& census() {
    static Census c;
    return c;
}

}  // namespace

bool draw_census_counts_fragments() {
    return epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
}

void open_draw_census() {
    Census& c = census();
    c = Census{};
    c.open = true;
    c.fragments = draw_census_counts_fragments();
}

std::vector<DrawCensusEntry> close_draw_census() {
    Census& c = census();
    std::vector<DrawCensusEntry> out;
    for (Tally& t : c.tallies) {
        DrawCensusEntry e{t.pipeline, t.draws, 0, 0, 0};
        for (const GLuint q : t.vertex_queries) {
            GLuint64 n = 0;
            glGetQueryObjectui64v(q, GL_QUERY_RESULT, &n);
            e.vertices += n;
        }
        if (!t.vertex_queries.empty()) {
            glDeleteQueries(static_cast<GLsizei>(t.vertex_queries.size()), t.vertex_queries.data());
        }
        for (const GLuint q : t.queries) {
            GLuint64 n = 0;
            glGetQueryObjectui64v(q, GL_QUERY_RESULT, &n);
            e.fragments += n;
        }
        for (const GLuint q : t.timers) {
            GLuint64 ns = 0;
            glGetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
            e.nanoseconds += ns;
        }
        if (!t.timers.empty()) {
            glDeleteQueries(static_cast<GLsizei>(t.timers.size()), t.timers.data());
        }
        if (!t.queries.empty()) {
            glDeleteQueries(static_cast<GLsizei>(t.queries.size()), t.queries.data());
        }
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
    for (Tally& t : c.tallies) {
        if (t.pipeline == pipeline) {
            tally = &t;
            break;
        }
    }
    if (tally == nullptr) {
        c.tallies.push_back(Tally{pipeline, 0, {}, {}, {}});
        tally = &c.tallies.back();
    }
    ++tally->draws;
    glGenQueries(1, &c.timer);
    glBeginQuery(GL_TIME_ELAPSED, c.timer);
    tally->timers.push_back(c.timer);
    if (c.fragments) {
        GLuint q = 0;
        glGenQueries(1, &q);
        glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, q);
        tally->queries.push_back(q);
        c.current = q;
        glGenQueries(1, &c.vertices);
        glBeginQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB, c.vertices);
        tally->vertex_queries.push_back(c.vertices);
    }
}

void census_end_draw() {
    Census& c = census();
    if (c.open && c.current != 0) {
        glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
        glEndQuery(GL_VERTEX_SHADER_INVOCATIONS_ARB);
        c.current = 0;
        c.vertices = 0;
    }
    if (c.open && c.timer != 0) {
        glEndQuery(GL_TIME_ELAPSED);
        c.timer = 0;
    }
}

}  // namespace kr::render::gpu
