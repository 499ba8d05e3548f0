/*
 * Draws the menu's panels, picture frame and steel surfaces into a recording painter and checks
 * the resulting calls: their order, geometry and colours. A test hands the harness a lambda that
 * draws on a canvas for one frame, then reads the painter's list, where the position of a call is
 * also its layer, later ones lying on top. Shapes with a gradient arrive as meshes, so the tests
 * look at vertices, texture coordinates and indices. Steel surfaces share one texture per context,
 * and the last test checks that it is made once and from one set of values.
 */
#include "menu/panels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/steel_texture.h"
#include "support/menu_harness.h"
#include "support/recording_painter.h"

namespace kr::menu {
namespace {

using test::ImageCall;
using test::LineCall;
using test::MenuHarness;
using test::MeshCall;
using test::PaintCall;
using test::PolygonCall;
using test::PolylineCall;
using test::RectCall;
using test::TextCall;

constexpr Rgba kBlack(std::uint8_t alpha) {
    return {0, 0, 0, alpha};
}

// The kinds of the calls in order: 'P' polygon, 'L' polyline, 'R' rect,
// 'l' line, 'I' image, 'M' mesh, 'T' text.
std::string call_kinds(const std::vector<PaintCall>& calls) {
    std::string out;
    for (const PaintCall& call : calls) {
        // The two literals join into "PLRcclIMT", indexed by the variant's active alternative, so
        // the letters must stay in the order of PaintCall's types. Index 5 gives 'l' and index 7
        // gives 'M'; the alternatives at 3 and 4 share 'c'.
        out +=
            "PLRccl"
            "IMT"[call.index()];
    }
    return out;
}

std::vector<Point> positions(const MeshCall& mesh) {
    std::vector<Point> out;
    for (const MeshVertex& v : mesh.vertices) {
        out.push_back(v.pos);
    }
    return out;
}

// Copies the points of whatever container the chamfer functions return into a vector, so that they
// can be compared with the recorded ones.
template <class Points>
std::vector<Point> as_vector(const Points& points) {
    return {points.begin(), points.end()};
}

TEST(DialogTitle, CentresTheCardOnTheCanvasOverTheDimmedScreen) {
    MenuHarness menu;
    DialogFrame frame;
    menu.frame([&](MenuCanvas& c) { frame = dialog_title(c, 500.0f, 300.0f, "Quit Korvel?"); });

    // On the 1280 x 720 canvas a 500 x 300 card starts at ((1280 - 500) / 2, (720 - 300) / 2),
    // which is (390, 210). The content lies 28 in from its sides, 76 below its top and 80 above
    // its bottom; the buttons start 46 above the bottom.
    EXPECT_EQ(frame.content, (Rect{418.0f, 286.0f, 862.0f, 430.0f}));
    EXPECT_EQ(frame.buttons_y, 464.0f);

    const auto& calls = menu.painter.calls;
    // The dimmed screen first, then the card (shadow, steel body, highlight,
    // shade, outline), the title last.
    EXPECT_EQ(call_kinds(calls), "RPMLLLT");
    // The indices below follow the letters just checked. std::get throws if the call at that place
    // is of another kind.
    const auto& dim = std::get<RectCall>(calls[0]);
    EXPECT_EQ(dim.rect, menu.screen());
    EXPECT_EQ(dim.fill, kBlack(160));
    EXPECT_EQ(dim.rounding, 0.0f);

    const Rect panel{390.0f, 210.0f, 890.0f, 510.0f};
    const auto& outline = std::get<PolylineCall>(calls[5]);
    EXPECT_TRUE(outline.closed);
    EXPECT_EQ(outline.points, as_vector(chamfer_octagon(panel, 12.0f)));
    EXPECT_EQ(outline.colour, opaque(0x101210));
    // The shadow is the card's own octagon moved down by 3, drawn first so that the body covers
    // all but its lower rim.
    const auto& shadow = std::get<PolygonCall>(calls[1]);
    EXPECT_EQ(shadow.points, as_vector(chamfer_octagon({390.0f, 213.0f, 890.0f, 513.0f}, 12.0f)));
    EXPECT_EQ(shadow.fill, kBlack(80));
    // Vertex 0 of the body is the centre of the fan, so the eight corners are 1 to 8: 1 is the
    // first on the top edge and 5 lies opposite on the bottom edge.
    const auto& body = std::get<MeshCall>(calls[2]);
    EXPECT_EQ(body.texture, "kr-steel");
    // The top vertices #383C37 on the grain, the bottom ones #292D28.
    EXPECT_EQ(body.vertices[1].colour, opaque(0x40443F));
    EXPECT_EQ(body.vertices[5].colour, on_steel(opaque(0x292D28)));
    // Highlight and shade run one unit inside the outline, with the cut reduced by 0.4 to 11.6.
    // Both are open lines, one along the top edge and the other along the bottom.
    const Rect inner{391.0f, 211.0f, 889.0f, 509.0f};
    const auto& highlight = std::get<PolylineCall>(calls[3]);
    EXPECT_FALSE(highlight.closed);
    EXPECT_EQ(highlight.points, as_vector(chamfer_top_edge(inner, 11.6f)));
    EXPECT_EQ(highlight.colour, opaque(0x4F534E));
    EXPECT_EQ(std::get<PolylineCall>(calls[4]).points,
              as_vector(chamfer_bottom_edge(inner, 11.6f)));

    const auto& title = std::get<TextCall>(calls[6]);
    EXPECT_EQ(title.joined(), "Quit Korvel?");
    EXPECT_EQ(title.colour(), opaque(0xE3D6B0));
    EXPECT_EQ(title.text.job.family, FontFamily::display);
    // The title starts at the left side of the content rect, so text placed there by the caller
    // lines up with it.
    EXPECT_EQ(title.origin.x, 418.0f);
}

TEST(ChamferedPanel, CutIsTwelveAtMostHalfTheSides) {
    struct Case {
        Rect rect;
        float cut;
    };
    // The cut is the smallest of 12, half the width and half the height: a height of 10 gives 5, a
    // width of 16 gives 8 and a height of 0 gives 0. A larger cut would make opposite corners
    // cross.
    const Case kCases[] = {
        {{0.0f, 0.0f, 200.0f, 100.0f}, 12.0f},
        {{0.0f, 0.0f, 200.0f, 10.0f}, 5.0f},
        {{0.0f, 0.0f, 16.0f, 100.0f}, 8.0f},
        // Degenerate, drawn without error.
        {{0.0f, 40.0f, 200.0f, 40.0f}, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.rect.height());
        MenuHarness menu;
        Rect content;
        menu.frame([&](MenuCanvas& canvas) { content = chamfered_panel(canvas, c.rect, 4.0f); });
        const auto outlines = menu.painter.calls_of<PolylineCall>();
        // Highlight, shade and outline, in that order; the outline at index 2 is the one that
        // follows the full rect.
        ASSERT_EQ(outlines.size(), 3u);
        EXPECT_EQ(outlines[2].points, as_vector(chamfer_octagon(c.rect, c.cut)));
        // The padding is applied without clamping. In the degenerate case the content runs from y
        // 44 to y 36, so a caller may get a rect with a negative height.
        EXPECT_EQ(content,
                  (Rect{c.rect.x0 + 4.0f, c.rect.y0 + 4.0f, c.rect.x1 - 4.0f, c.rect.y1 - 4.0f}));
    }
}

TEST(FramedPanel, RimBodyInnerShadowAndAccent) {
    struct Case {
        float cut;
        float rim_cut;
        float shadow_inset;
    };
    // The text entry box's cut 4, and the segment meter's 0.
    const Case kCases[] = {{4.0f, 4.2f, 2.4f}, {0.0f, 0.2f, 0.0f}};
    const Rect rect{10.0f, 20.0f, 110.0f, 48.0f};
    const Rgba accent = opaque(0xC9B648);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cut);
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) {
            framed_panel(canvas, rect, opaque(0x111311), opaque(0x171916), accent, c.cut);
        });
        const auto& calls = menu.painter.calls;
        // Stops here if the calls differ, before they are indexed below.
        ASSERT_EQ(call_kinds(calls), "LMll");
        const auto& rim = std::get<PolylineCall>(calls[0]);
        EXPECT_TRUE(rim.closed);
        EXPECT_EQ(rim.colour, kBlack(130));
        // The rim lies half a unit outside the rect and its cut grows by 0.2, so even a panel with
        // square corners has a slightly cut rim. The coordinates are compared with a tolerance
        // because 0.2 has no exact float value.
        const auto expected_rim = chamfer_octagon({9.5f, 19.5f, 110.5f, 48.5f}, c.rim_cut);
        for (std::size_t i = 0; i < 8; ++i) {
            EXPECT_FLOAT_EQ(rim.points[i].x, expected_rim[i].x);
            EXPECT_FLOAT_EQ(rim.points[i].y, expected_rim[i].y);
        }
        const auto& body = std::get<MeshCall>(calls[1]);
        // Without a texture the colours go to the vertices as given; on steel they would first be
        // divided by the grain's mean.
        EXPECT_EQ(body.texture, "");
        EXPECT_EQ(body.vertices[1].pos, (Point{10.0f + c.cut, 20.0f}));
        EXPECT_EQ(body.vertices[1].colour, opaque(0x111311));
        EXPECT_EQ(body.vertices[5].colour, opaque(0x171916));
        const auto& shadow = std::get<LineCall>(calls[2]);
        // The inner shadow stops short of the cut corners, by 2.4 for a cut of 4, and spans the
        // full width when the cut is 0.
        EXPECT_FLOAT_EQ(shadow.from.x, 10.0f + c.shadow_inset);
        EXPECT_FLOAT_EQ(shadow.to.x, 110.0f - c.shadow_inset);
        EXPECT_EQ(shadow.from.y, 21.0f);
        EXPECT_EQ(shadow.width, 2.0f);
        EXPECT_EQ(shadow.colour, kBlack(110));
        const auto& line = std::get<LineCall>(calls[3]);
        // The accent sits at 47.5, half its width above the bottom edge at 48, and runs between
        // the two bottom cuts.
        EXPECT_EQ(line.from, (Point{10.0f + c.cut, 47.5f}));
        EXPECT_EQ(line.to, (Point{110.0f - c.cut, 47.5f}));
        EXPECT_EQ(line.width, 1.0f);
        EXPECT_EQ(line.colour, accent);
    }
}

TEST(GradientPolygon, FanAroundTheCentroidWithTheGradientsColours) {
    // The centre of this square is (20, 10), halfway down, which is what the centroid colours
    // below depend on.
    const std::vector<Point> square{{0.0f, 0.0f}, {40.0f, 0.0f}, {40.0f, 20.0f}, {0.0f, 20.0f}};
    const Rgba top{200, 100, 0, 255};
    const Rgba bottom{0, 100, 200, 155};
    struct Case {
        const char* name;
        float y_top;
        float y_bottom;
        // The colours of the centroid (y 10), the top and the bottom points.
        Rgba centroid;
        Rgba upper;
        Rgba lower;
    };
    // A colour depends on how far y lies between y_top and y_bottom, clamped at both ends. Over
    // the shape the centroid is at 10 / 20, so red goes from 200 to 100 and alpha from 255 to 205.
    // With twice the height the lower points are themselves only halfway, hence their middle
    // colour.
    const Case kCases[] = {
        {"over the shape", 0.0f, 20.0f, {100, 100, 100, 205}, top, bottom},
        // A quarter of the way: 150 and 50 exactly, 230 from 255 - 25.
        {"twice as tall", 0.0f, 40.0f, {150, 100, 50, 230}, top, {100, 100, 100, 205}},
        // h becomes 0.001: at or above y_top the top colour, below it the
        // bottom one.
        {"flat at the centroid", 10.0f, 10.0f, top, top, bottom},
        {"flat at the top", 0.0f, 0.0f, bottom, top, bottom},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MenuHarness menu;
        menu.frame([&](MenuCanvas& canvas) {
            gradient_polygon(canvas, square, c.y_top, c.y_bottom, top, bottom, false);
        });
        const auto meshes = menu.painter.calls_of<MeshCall>();
        ASSERT_EQ(meshes.size(), 1u);
        const MeshCall& mesh = meshes[0];
        EXPECT_EQ(mesh.texture, "");
        // An untextured polygon must not cause the steel texture to be made.
        EXPECT_TRUE(menu.painter.textures_made.empty());
        EXPECT_EQ(positions(mesh),
                  (std::vector<Point>{
                      {20.0f, 10.0f}, {0.0f, 0.0f}, {40.0f, 0.0f}, {40.0f, 20.0f}, {0.0f, 20.0f}}));
        // Each triangle joins the centre with two neighbouring corners, and the last one wraps
        // from 4 back to 1. A shape with n corners therefore gives n + 1 vertices and 3n indices.
        EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}));
        EXPECT_EQ(mesh.vertices[0].colour, c.centroid);
        EXPECT_EQ(mesh.vertices[1].colour, c.upper);
        EXPECT_EQ(mesh.vertices[2].colour, c.upper);
        EXPECT_EQ(mesh.vertices[3].colour, c.lower);
        EXPECT_EQ(mesh.vertices[4].colour, c.lower);
        for (const MeshVertex& v : mesh.vertices) {
            EXPECT_EQ(v.uv, (Point{}));
        }
    }
}

TEST(GradientPolygon, TexturedDividesColoursByTheGrainsMeanAndMapsByScreenPixel) {
    struct Case {
        Rgba nominal;
        Rgba drawn;
    };
    // The grain darkens what is drawn on it, so the nominal colour is divided by its mean, 0.88,
    // beforehand. In the last case 20 becomes 22.7 and rounds to 23, 230 becomes 261 and is held
    // at 255, and alpha stays at 100.
    const Case kCases[] = {
        // 55 / 0.88 is 62.5, rounded away from zero.
        {opaque(0x383C37), opaque(0x40443F)},
        {opaque(0x292D28), opaque(0x2F332D)},
        {{20, 230, 255, 100}, {23, 255, 255, 100}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.nominal[0]));
        MenuHarness menu(1920.0f, 1080.0f, 1.5f);
        const std::vector<Point> triangle{{0.0f, 0.0f}, {512.0f, 0.0f}, {256.0f, 1024.0f}};
        menu.frame([&](MenuCanvas& canvas) {
            // Top and bottom get the same colour, which takes the gradient out of the result and
            // leaves the division alone.
            gradient_polygon(canvas, triangle, 0.0f, 1024.0f, c.nominal, c.nominal, true);
        });
        const MeshCall mesh = menu.painter.calls_of<MeshCall>().at(0);
        EXPECT_EQ(mesh.texture, "kr-steel");
        for (const MeshVertex& v : mesh.vertices) {
            EXPECT_EQ(v.colour, c.drawn);
        }
        // Position x ppp / 512: one texel per physical pixel.
        EXPECT_EQ(mesh.vertices[2].uv, (Point{1.5f, 0.0f}));
        // 256 x 1.5 / 512 is 0.75 and 1024 x 1.5 / 512 is 3. Coordinates above 1 are passed on as
        // they are, so the grain has to repeat.
        EXPECT_EQ(mesh.vertices[3].uv, (Point{0.75f, 3.0f}));
    }
}

TEST(FittedPicture, ShrinksToTheBoxButNeverEnlarges) {
    struct Case {
        float ppp;
        float x;
        float box_width;
        Rect picture;
    };
    // The picture is 382 x 132 pixels and the frame takes 7 on each side, so a box 200 wide leaves
    // 186. A box 10 wide would leave less than nothing, which counts as 0. The box height of 400
    // is never the limit here.
    const Case kCases[] = {
        // Natural size, 7 px in from the box's corner.
        {1.0f, 100.0f, 600.0f, {107.0f, 57.0f, 489.0f, 189.0f}},
        // Scaled by 186 / 382: 186 x round(64.27).
        {1.0f, 100.0f, 200.0f, {107.0f, 57.0f, 293.0f, 121.0f}},
        // 191 x 66 points at ppp 2, the origin snapped to half points.
        {2.0f, 100.3f, 600.0f, {107.5f, 57.0f, 298.5f, 123.0f}},
        // No room inside the frame: nothing shows.
        {1.0f, 100.0f, 10.0f, {107.0f, 57.0f, 107.0f, 57.0f}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.box_width);
        MenuHarness menu(1280.0f, 720.0f, c.ppp);
        const std::vector<std::uint8_t> pixels(382 * 132 * 4, 255);
        // The handle is kept in the test so that the texture outlives the frame that draws it.
        const TextureHandle texture =
            menu.painter.new_texture("picture", 382, 132, pixels, TextureOptions{});
        Rect outer;
        menu.frame([&](MenuCanvas& canvas) {
            outer = fitted_picture(canvas, *texture, c.x, 50.0f, c.box_width, 400.0f);
        });
        const Rect& p = c.picture;
        // The returned rect includes the frame. With no room for the picture it still measures 14
        // x 14, which is more than the box's width of 10.
        EXPECT_EQ(outer, (Rect{p.x0 - 7.0f, p.y0 - 7.0f, p.x1 + 7.0f, p.y1 + 7.0f}));

        // The frame (shadow, body, highlight, outline, well), the picture
        // over it, then its four edges.
        const auto& calls = menu.painter.calls;
        ASSERT_EQ(call_kinds(calls), "PMLLRIllll");
        // The dark well has exactly the picture's rect and lies under it, so it shows through
        // wherever the picture is transparent.
        EXPECT_EQ(std::get<RectCall>(calls[4]).rect, p);
        EXPECT_EQ(std::get<RectCall>(calls[4]).fill, opaque(0x171916));
        const auto& image = std::get<ImageCall>(calls[5]);
        EXPECT_EQ(image.texture, "picture");
        EXPECT_EQ(image.rect, p);
        EXPECT_EQ(image.uv0, (Point{0.0f, 0.0f}));
        EXPECT_EQ(image.uv1, (Point{1.0f, 1.0f}));
        EXPECT_EQ(image.tint, (Rgba{255, 255, 255, 255}));

        struct Edge {
            Point from;
            Point to;
            float width;
            Rgba colour;
        };
        // All four edges lie one unit outside the picture. Top and left are dark, bottom and right
        // light, which makes the picture look sunk into the plate.
        const Edge kEdges[] = {
            {{p.x0 - 1, p.y0 - 1}, {p.x1 + 1, p.y0 - 1}, 2.0f, kBlack(170)},
            {{p.x0 - 1, p.y0 - 1}, {p.x0 - 1, p.y1 + 1}, 1.0f, kBlack(130)},
            {{p.x0 - 1, p.y1 + 1}, {p.x1 + 1, p.y1 + 1}, 1.0f, opaque(0x727570)},
            {{p.x1 + 1, p.y0 - 1}, {p.x1 + 1, p.y1 + 1}, 1.0f, opaque(0x4D524B)},
        };
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& line = std::get<LineCall>(calls[6 + i]);
            EXPECT_EQ(line.from, kEdges[i].from);
            EXPECT_EQ(line.to, kEdges[i].to);
            EXPECT_EQ(line.width, kEdges[i].width);
            EXPECT_EQ(line.colour, kEdges[i].colour);
        }
    }
}

TEST(SteelPlate, NineRowsShadedFromTheBaseOnTheGrain) {
    MenuHarness menu(1280.0f, 720.0f, 1.5f);
    menu.frame([&](MenuCanvas& canvas) { steel_texture_panel(canvas, canvas.screen); });
    const auto meshes = menu.painter.calls_of<MeshCall>();
    ASSERT_EQ(meshes.size(), 1u);
    const MeshCall& mesh = meshes[0];
    EXPECT_EQ(mesh.texture, "kr-steel");
    // These are the colours as drawn, compared directly and not passed through on_steel.
    const std::uint32_t kRows[] = {0x34383C, 0x313438, 0x2C3034, 0x292C31, 0x282B30,
                                   0x272A2F, 0x27292D, 0x26292D, 0x26282C};
    ASSERT_EQ(mesh.vertices.size(), 18u);
    for (std::size_t k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // Nine rows divide the height into eight bands, 90 apart at 720. Each row has a left and a
        // right vertex, 2k and 2k + 1, with the same colour, so the shade changes only downwards.
        const float y = 720.0f * static_cast<float>(k) / 8.0f;
        EXPECT_EQ(mesh.vertices[2 * k].pos, (Point{0.0f, y}));
        EXPECT_EQ(mesh.vertices[2 * k + 1].pos, (Point{1280.0f, y}));
        EXPECT_EQ(mesh.vertices[2 * k].colour, opaque(kRows[k]));
        EXPECT_EQ(mesh.vertices[2 * k + 1].colour, opaque(kRows[k]));
    }
    // The bottom right corner: 1280 x 1.5 / 512 is 3.75 and 720 x 1.5 / 512 is 2.109375.
    EXPECT_EQ(mesh.vertices[17].uv, (Point{3.75f, 2.109375f}));
    ASSERT_EQ(mesh.indices.size(), 48u);
    // The last band lies between vertices 14, 15 and 16, 17; its two triangles share the diagonal
    // from 15 to 16.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.end() - 6, mesh.indices.end()),
              (std::vector<std::uint32_t>{14, 15, 16, 15, 17, 16}));
}

TEST(SteelVignette, ClearAroundTheCentreDarkTowardsTheCorners) {
    MenuHarness menu;
    menu.frame([&](MenuCanvas& canvas) { steel_vignette(canvas, {0.0f, 0.0f, 1280.0f, 720.0f}); });
    const MeshCall mesh = menu.painter.calls_of<MeshCall>().at(0);
    EXPECT_EQ(mesh.texture, "");
    // A grid of 24 x 14 cells needs one more line of vertices each way, and each cell takes two
    // triangles, so six indices.
    ASSERT_EQ(mesh.vertices.size(), 15u * 25u);
    EXPECT_EQ(mesh.indices.size(), 14u * 24u * 6u);
    struct Case {
        std::size_t row;
        std::size_t column;
        std::uint8_t alpha;
    };
    // Row 7 and column 12 meet at the centre, where the alpha is 0. Left and right match, but the
    // bottom corners are darker than the top ones, 146 against 133.
    const Case kCases[] = {
        {0, 0, 133}, {0, 24, 133}, {14, 0, 146}, {14, 24, 146}, {7, 0, 84}, {7, 24, 84}, {7, 12, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column);
        // Vertices are stored row by row, 25 to a row. The last cell, row 13 and column 23, thus
        // starts at 25 x 13 + 23 = 348 and has 373 directly below it.
        const MeshVertex& v = mesh.vertices[25 * c.row + c.column];
        EXPECT_EQ(v.pos, (Point{1280.0f * static_cast<float>(c.column) / 24.0f,
                                720.0f * static_cast<float>(c.row) / 14.0f}));
        EXPECT_EQ(v.colour, kBlack(c.alpha));
    }
    // The last cell's triangles.
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.end() - 6, mesh.indices.end()),
              (std::vector<std::uint32_t>{348, 349, 373, 349, 374, 373}));

    // An empty rect has nothing to darken.
    menu.frame([&](MenuCanvas& canvas) { steel_vignette(canvas, {0.0f, 0.0f, 1280.0f, 0.0f}); });
    // The list starts afresh with each frame, so the mesh of the first frame is no longer in it.
    EXPECT_TRUE(menu.painter.calls.empty());
}

TEST(SteelBackdrop, HeaderPlateShadesTheCanvasFourteenPixelsBelowIt) {
    MenuHarness menu;
    const Rect header{0.0f, 0.0f, 1280.0f, 108.0f};
    menu.frame([&](MenuCanvas& canvas) { steel_backdrop(canvas, header); });
    const auto& calls = menu.painter.calls;
    ASSERT_EQ(call_kinds(calls), "MMll");

    // The plate is a fan like the panels, with its centre first, at (640, 54).
    const auto& plate = std::get<MeshCall>(calls[0]);
    EXPECT_EQ(plate.texture, "kr-steel");
    EXPECT_EQ(
        positions(plate),
        (std::vector<Point>{
            {640.0f, 54.0f}, {0.0f, 0.0f}, {1280.0f, 0.0f}, {1280.0f, 108.0f}, {0.0f, 108.0f}}));
    EXPECT_EQ(plate.vertices[1].colour, on_steel(opaque(0x36393D)));
    EXPECT_EQ(plate.vertices[3].colour, on_steel(opaque(0x2C2F33)));

    const auto& shadow = std::get<MeshCall>(calls[1]);
    EXPECT_EQ(shadow.texture, "");
    // Four bands of 3.5 cover the 14 units. The alphas fit 120 x (1 - k / 4) squared with the
    // fraction dropped: k = 1 gives 67.5, stored as 67, and k = 3 gives 7.5, stored as 7. The fall
    // is steep near the header and ends at 0, so no lower edge shows.
    const float kY[] = {108.0f, 111.5f, 115.0f, 118.5f, 122.0f};
    const std::uint8_t kAlpha[] = {120, 67, 30, 7, 0};
    ASSERT_EQ(shadow.vertices.size(), 10u);
    for (std::size_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(shadow.vertices[2 * k].pos, (Point{0.0f, kY[k]}));
        EXPECT_EQ(shadow.vertices[2 * k + 1].pos, (Point{1280.0f, kY[k]}));
        EXPECT_EQ(shadow.vertices[2 * k].colour, kBlack(kAlpha[k]));
        EXPECT_EQ(shadow.vertices[2 * k + 1].colour, kBlack(kAlpha[k]));
    }
    EXPECT_EQ(shadow.indices.size(), 24u);

    // The light line runs 1.5 above the header's bottom and the dark one on it; both come after
    // the shadow so that it cannot dim them.
    const auto& light = std::get<LineCall>(calls[2]);
    EXPECT_EQ(light.from, (Point{0.0f, 106.5f}));
    EXPECT_EQ(light.to, (Point{1280.0f, 106.5f}));
    EXPECT_EQ(light.width, 1.0f);
    EXPECT_EQ(light.colour, opaque(0x515457));
    const auto& edge = std::get<LineCall>(calls[3]);
    EXPECT_EQ(edge.from, (Point{0.0f, 108.0f}));
    EXPECT_EQ(edge.width, 1.5f);
    EXPECT_EQ(edge.colour, opaque(0x0C0D0C));
}

TEST(SteelTexture, MadeOncePerContextFromTheProcesssValues) {
    // Taken by reference, so that its address can be compared at the end.
    const std::vector<float>& values = steel_pixels();
    MenuHarness first;
    const PainterTexture* made = nullptr;
    // Two frames with three uses of the steel each must still lead to a single upload.
    for (int frame = 0; frame < 2; ++frame) {
        first.frame([&](MenuCanvas& canvas) {
            made = &steel_texture(canvas);
            steel_texture_panel(canvas, canvas.screen);
            steel_backdrop(canvas, {0.0f, 0.0f, 1280.0f, 108.0f});
        });
    }
    ASSERT_EQ(first.painter.textures_made.size(), 1u);
    const test::RecordedTexture& steel = *first.painter.textures_made[0];
    // Compares addresses: steel_texture must return the very object the painter made, not an equal
    // one.
    EXPECT_EQ(made, &steel);
    EXPECT_EQ(steel.name, "kr-steel");
    EXPECT_EQ(steel.width, 512u);
    EXPECT_EQ(steel.height, 512u);
    EXPECT_EQ(steel.options, (TextureOptions{false, true}));
    ASSERT_EQ(steel.pixels.size(), 4 * values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A value from 0 to 1 becomes a grey byte, the same in red, green and blue, with full
        // alpha; 0.5 gives 127.5 and rounds to 128.
        const auto g = static_cast<std::uint8_t>(std::lround(255.0f * values[i]));
        const std::vector<std::uint8_t> expected{g, g, g, 255};
        // A plain comparison with FAIL ends the test at the first wrong texel, where an
        // expectation in the loop could report hundreds of thousands.
        if (!std::equal(expected.begin(), expected.end(), steel.pixels.begin() + 4 * i)) {
            FAIL() << "texel " << i;
        }
    }

    // A second context (a window made again) uploads its own from the same
    // values, which are not made again.
    MenuHarness second;
    second.frame([&](MenuCanvas& canvas) { steel_texture_panel(canvas, canvas.screen); });
    ASSERT_EQ(second.painter.textures_made.size(), 1u);
    EXPECT_EQ(second.painter.textures_made[0]->pixels, steel.pixels);
    // The same address means that steel_pixels still returns the one stored vector after both
    // contexts have used it.
    EXPECT_EQ(&steel_pixels(), &values);
}

}  // namespace
}  // namespace kr::menu
