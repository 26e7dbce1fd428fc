/*
 * Draws a fast preview of the scene into preview_frame as material boxes, as a wireframe or as
 * flat triangles with a depth buffer. Each draw takes the current viewpoint's matrix, projects its
 * points into the shared preview_vx, preview_vy and preview_vclip slots, and then draws lines or
 * fills from those slots. For a filled triangle, preview_add_edge puts the edges into
 * preview_edges and an edge_walk follows them down the rows. preview_update_focal and
 * preview_compute_face_colours have to run beforehand, since the draws only read their results.
 * The draws clear neither the frame nor the depth buffer.
 */
#include "render/quick_preview.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/viewpoints.h"
#include "core/convert.h"
#include "core/paged_array.h"
#include "render/ray_shading.h"
#include "render/visibility.h"
#include "scene/scene_model.h"
#include "shading/texture_tree.h"
#include "ui/platform/pump.h"
#include "ui/progress_window.h"

uint32_t* preview_frame = nullptr;
// Holds scaled reciprocals of the distance, so a larger value is nearer and a pixel at 0 accepts
// any positive depth.
uint32_t* preview_zbuf = nullptr;
int32_t* preview_vx = nullptr;
int32_t* preview_vy = nullptr;
int32_t* preview_vz = nullptr;
uint8_t* preview_vclip = nullptr;
int preview_point_count = 0;
int32_t* preview_face_colours = nullptr;
int32_t* preview_material_colours = nullptr;
int preview_face_slots = 0;
int preview_material_slots = 0;
double preview_focal = 0;
std::array<preview_edge, 3> preview_edges{};
int preview_edge_count = 0;

namespace {

// Turns a full angle in degrees into half of it in radians: 90 gives about 0.785.
constexpr double half_degree = 0.008726646259971648;
constexpr int title_message = 68;
constexpr int bar_label_message = 75;
constexpr int faces_without_progress = 1000;

// Null also when the index no longer fits the table, whatever the pointer says; the draws then do
// nothing.
const viewpoint* current_viewpoint() {
    const vp_editor_record& ed = vp_editor_state;
    if (!ed.current || ed.current_index < 0 || ed.current_index >= viewpoint_table.count) return nullptr;
    return ed.current;
}

int32_t vertex_count() { return scene_vertex_array ? vm_last(scene_vertex_array) + 1 : 0; }
int32_t face_count() { return scene_face_array ? vm_last(scene_face_array) + 1 : 0; }

// Each channel is limited to a byte first, so it can't spill into its neighbour: 300, 128, -5
// becomes 0xFF8000.
uint32_t pack(int r, int g, int b) {
    auto byte = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// The projection of one draw: the view matrix and the view's half sizes.
struct projector {
    mat4 m;
    double half_w, half_h;

    struct point {
        double vx, vy, w;
    };
    point view_of(const vec3& p) const {
        const auto& e = m.e;
        return {e[0] * p.x + e[1] * p.y + e[2] * p.z + e[3], -(e[4] * p.x + e[5] * p.y + e[6] * p.z + e[7]),
                e[8] * p.x + e[9] * p.y + e[10] * p.z + e[11]};
    }
    // Column and row into the slot, and whether they fall outside the view.
    bool place(const point& q, int slot) const {
        // Ratios from -1 to 1 span the view. With a width of 640 they give -0.5 to 639.5 before
        // the conversion, which puts pixel centres on whole numbers.
        const int32_t c = double_to_i32((q.vx / q.w + 1) * half_w - 0.5);
        const int32_t r = double_to_i32((q.vy / q.w + 1) * half_h - 0.5);
        preview_vx[slot] = c;
        preview_vy[slot] = r;
        return c < 0 || r < 0 || c > view_last_col || r > view_last_row;
    }
};

// The points and the matrix for a draw; false when there is nothing to draw with.
bool begin_points(projector& pr) {
    // Only what all three draws need is tested here; preview_draw_solid tests its depth arrays
    // itself.
    if (!preview_frame || !preview_vx || !preview_vy || !preview_vclip || view_pixels <= 0) return false;
    if (!preview_view_matrix(pr.m)) return false;
    pr.half_w = view_width * 0.5;
    pr.half_h = view_height * 0.5;
    std::memset(preview_vclip, 0, static_cast<size_t>(std::max(0, preview_point_count)));
    return true;
}

// The one place where lines reach the frame. Its test lets the line code step outside the view
// without writing outside the buffer.
void put_pixel(int64_t x, int64_t y, uint32_t colour) {
    if (x < 0 || y < 0 || x > view_last_col || y > view_last_row) return;
    preview_frame[y * view_width + x] = colour;
}

// Both ends usable: drawn as it stands when both are inside, else clipped.
void segment(int a, int b, uint32_t colour) {
    if (preview_vclip[a] || preview_vclip[b])
        preview_line_clipped(preview_vx[a], preview_vy[a], preview_vx[b], preview_vy[b], colour);
    else
        preview_line(preview_vx[a], preview_vy[a], preview_vx[b], preview_vy[b], colour);
}

bool face_vertices(const scene_face& f, int32_t vertices, std::array<int, 3>& v) {
    for (int k = 0; k < 3; ++k) {
        // An index has to fit both the scene's vertices and the slots, because project_vertices
        // fills only the smaller of the two counts.
        if (f.v[k] < 0 || f.v[k] >= vertices || f.v[k] >= preview_point_count) return false;
        v[k] = f.v[k];
    }
    return true;
}

uint32_t face_colour(int32_t i) {
    // Black for a face that has no colour slot, for instance when there are more faces than slots.
    return preview_face_colours && i < preview_face_slots ? static_cast<uint32_t>(preview_face_colours[i]) : 0;
}

// Projects every vertex into its slot; mode 1 or 2.
void project_vertices(const projector& pr, int mode) {
    const int32_t n = std::min(vertex_count(), preview_point_count);
    for (int32_t i = 0; i < n; ++i) {
        const auto q = pr.view_of(vm_elem<scene_vertex>(scene_vertex_array, i)->pos);
        uint8_t flag = pr.place(q, i) ? PREVIEW_OUTSIDE : PREVIEW_INSIDE;
        if (mode == 1) {
            // A point behind the eye would project mirrored, so mode 1 marks it unusable and the
            // wireframe drops its faces.
            if (std::signbit(q.w)) flag = PREVIEW_UNUSABLE;
        } else {
            const double inv = 1 / q.w;
            // Mode 2 keeps a point behind the eye as merely outside, with a negative depth. Its
            // triangle then goes to the clipping filler, which leaves out the pixels whose depth
            // isn't positive.
            if (std::signbit(inv)) flag = PREVIEW_OUTSIDE;
            // The reciprocal, unlike the distance, changes linearly across the screen, so the
            // fillers can simply add a gradient. The scale keeps digits in the integer: a distance
            // of 2.5 gives 4000000.
            preview_vz[i] = double_to_i32(inv * 10000000.0);
        }
        preview_vclip[i] = flag;
    }
}

// The walk of the two active edges down the rows.
struct edge_walk {
    int next = 2;
    preview_edge a, b;
    double xa, za, xb, zb;

    // Starts from the first two entries, so at least two edges must have been added; the third
    // waits as the replacement for whichever ends first.
    edge_walk() : a(preview_edges[0]), b(preview_edges[1]), xa(a.x), za(a.z), xb(b.x), zb(b.z) {}

    // Replaces an edge by the next entry as it stands; false when none is left.
    bool take_next(preview_edge& e, double& x, double& z) {
        if (next >= preview_edge_count) return false;
        e = preview_edges[static_cast<size_t>(next++)];
        x = e.x;
        z = e.z;
        return true;
    }
    // One row down; false when the triangle is finished.
    bool step(int64_t r) {
        // An edge still serves its last row and is replaced on the row below. With corners on rows
        // 10, 6 and 2, the edge from 10 to 6 gives way at row 5, and the walk ends at row 1, when
        // no entry is left.
        if (r < a.last_row) {
            if (!take_next(a, xa, za)) return false;
        } else {
            xa += a.dx;
            za += a.dz;
        }
        if (r < b.last_row) {
            if (!take_next(b, xb, zb)) return false;
        } else {
            xb += b.dx;
            zb += b.dz;
        }
        return true;
    }
};

// One span of row r from column c0 (inclusive) to c1 (exclusive) at starting depth z; clipped says the
// depth value must also be positive.
void span(int64_t r, int64_t c0, int64_t c1, double z, double dzdx, uint32_t colour, bool clipped) {
    if (r < 0 || r > view_last_row) return;
    if (c0 < 0) {
        // Columns cut off at the left still change the depth: a start at -3 adds three gradients,
        // so column 0 gets its own value.
        z += static_cast<double>(-c0) * dzdx;
        c0 = 0;
    }
    c1 = std::min<int64_t>(c1, clipped ? view_last_col : view_last_col + 1);
    uint32_t* row = preview_frame + r * view_width;
    uint32_t* depth = preview_zbuf + r * view_width;
    for (int64_t c = c0; c < c1; ++c, z += dzdx) {
        const int32_t d = double_to_i32(z);
        // Must come before the comparison below: taken as unsigned, a negative depth would seem
        // nearer than everything else.
        if (clipped && d <= 0) continue;
        // Strictly less, so of two faces at equal depth the one drawn first stays.
        if (depth[c] < static_cast<uint32_t>(d)) {
            depth[c] = static_cast<uint32_t>(d);
            row[c] = colour;
        }
    }
}

void draw_row(int64_t r, const edge_walk& w, double dzdx, uint32_t colour, bool clipped) {
    // The edges may cross or come in either order, so left and right are decided anew for each
    // row, and the left edge gives the starting depth. The right column is excluded: 5 to 9 fills
    // 5 to 8, and a neighbour starting at 9 overlaps nothing.
    const int64_t ca = double_to_i64(w.xa), cb = double_to_i64(w.xb);
    if (ca == cb) return;
    if (clipped && !(w.za > 0 || w.zb > 0)) return;
    const bool a_first = ca < cb;
    const int64_t c0 = a_first ? ca : cb, c1 = a_first ? cb : ca;
    if (clipped && (c0 > view_last_col || c1 < 0)) return;
    span(r, c0, c1, a_first ? w.za : w.zb, dzdx, colour, clipped);
}

// The filler of triangles wholly inside the view.
void fill_plain(uint32_t colour, double dzdx) {
    edge_walk w;
    for (int64_t r = w.a.first_row;; ) {
        draw_row(r, w, dzdx, colour, false);
        --r;
        if (!w.step(r)) return;
    }
}

} // namespace

bool preview_view_matrix(mat4& out) {
    const viewpoint* v = current_viewpoint();
    if (!v) return false;
    const double aspect = view_height > 0 ? static_cast<double>(view_width) / view_height : 1;
    mat4_view(v->eye, v->target, v->up, v->pitch, aspect, preview_focal, out);
    return true;
}

// Without a current viewpoint the old value stays. An angle of 90 degrees gives a focal factor of
// 1, and 60 gives about 1.73.
void preview_update_focal() {
    const viewpoint* v = current_viewpoint();
    if (!v) return;
    const double t = std::tan(v->focal * half_degree);
    preview_focal = t != 0 ? 1 / t : 0;
}

void preview_draw_boxes() {
    projector pr;
    if (!begin_points(pr)) return;
    // Each box takes eight consecutive slots, so the slot count limits the boxes: 20 slots allow
    // two.
    const int32_t n = std::min(material_count, preview_point_count / 8);
    static constexpr std::array<std::array<int, 4>, 6> quads{
        {{0, 1, 2, 3}, {4, 5, 6, 7}, {3, 2, 6, 7}, {0, 1, 5, 4}, {1, 5, 6, 2}, {0, 4, 7, 3}}};
    for (int32_t i = 0; i < n; ++i) {
        const material_box& b = material_boxes[static_cast<size_t>(i)];
        const double x[2] = {b.min.x, b.max.x}, y[2] = {b.min.y, b.max.y}, z[2] = {b.min.z, b.max.z};
        // Picks the lower (0) or upper (1) bound on x, y and z: corner 2 has the largest x, the
        // smallest y and the largest z. The quads above depend on this numbering.
        static constexpr int corner_bits[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                                  {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
        const int base = 8 * i;
        for (int k = 0; k < 8; ++k) {
            const vec3 p{x[corner_bits[k][0]], y[corner_bits[k][1]], z[corner_bits[k][2]]};
            const auto q = pr.view_of(p);
            uint8_t flag = pr.place(q, base + k) ? PREVIEW_OUTSIDE : PREVIEW_INSIDE;
            // Overrides the inside or outside flag, because a point this close to the eye plane,
            // behind it or this far away gives no usable position.
            if (q.w < 0.00001 || std::fabs(q.w) > 10000) flag = PREVIEW_UNUSABLE;
            preview_vclip[base + k] = flag;
        }
        const uint32_t colour =
            preview_material_colours && i < preview_material_slots ? static_cast<uint32_t>(preview_material_colours[i]) : 0;
        for (const auto& q : quads) {
            // Only the quad with the unusable corner is left out. Each box edge belongs to two
            // quads, so an edge with two usable ends may still be drawn by the other one.
            if (std::any_of(q.begin(), q.end(), [&](int k) { return preview_vclip[base + k] == PREVIEW_UNUSABLE; }))
                continue;
            for (int s = 0; s < 4; ++s) segment(base + q[s], base + q[(s + 1) % 4], colour);
        }
    }
}

void preview_draw_wireframe() {
    projector pr;
    if (!begin_points(pr)) return;
    project_vertices(pr, 1);
    const int32_t vertices = vertex_count(), faces = face_count();
    for (int32_t i = 0; i < faces; ++i) {
        std::array<int, 3> v;
        if (!face_vertices(*vm_elem<scene_face>(scene_face_array, i), vertices, v)) continue;
        // One corner behind the eye drops the whole face; no line is cut at the eye plane.
        if (preview_vclip[v[0]] == PREVIEW_UNUSABLE || preview_vclip[v[1]] == PREVIEW_UNUSABLE ||
            preview_vclip[v[2]] == PREVIEW_UNUSABLE)
            continue;
        const uint32_t colour = face_colour(i);
        // An edge shared by two faces is drawn by both, and the later face's colour stays.
        segment(v[0], v[1], colour);
        segment(v[1], v[2], colour);
        segment(v[2], v[0], colour);
    }
}

void preview_draw_solid() {
    projector pr;
    if (!preview_vz || !preview_zbuf || !begin_points(pr)) return;
    project_vertices(pr, 2);
    const int32_t vertices = vertex_count(), faces = face_count();
    for (int32_t i = 0; i < faces; ++i) {
        std::array<int, 3> v;
        if (!face_vertices(*vm_elem<scene_face>(scene_face_array, i), vertices, v)) continue;
        // Widened to 64 bits because the products of coordinate differences below could overflow
        // 32 bits for points far outside the view.
        int64_t x[3], y[3], z[3];
        for (int k = 0; k < 3; ++k) {
            x[k] = preview_vx[v[k]];
            y[k] = preview_vy[v[k]];
            z[k] = preview_vz[v[k]];
        }
        // Drops triangles whose bounding box lies beyond one side of the view or only touches its
        // border.
        if (std::max({x[0], x[1], x[2]}) <= 0 || std::min({x[0], x[1], x[2]}) >= view_last_col ||
            std::max({y[0], y[1], y[2]}) <= 0 || std::min({y[0], y[1], y[2]}) >= view_last_row)
            continue;
        const double den = static_cast<double>((y[2] - y[0]) * (x[1] - x[0])) -
                           static_cast<double>((y[1] - y[0]) * (x[2] - x[0]));
        // A face seen edge on has no depth gradient: nothing of it would show.
        if (den == 0) continue;
        // The depth change per column, constant over a flat triangle. For corners (0, 0), (10, 0)
        // and (0, 10) with depths 100, 200 and 100, den is 100 and the result 1000 / 100 = 10.
        const double dzdx = (static_cast<double>(y[2] - y[0]) * static_cast<double>(z[1] - z[0]) -
                             static_cast<double>(z[2] - z[0]) * static_cast<double>(y[1] - y[0])) /
                            den;
        auto edge = [&](int a, int b) {
            preview_add_edge(static_cast<int32_t>(x[a]), static_cast<int32_t>(y[a]), static_cast<int32_t>(z[a]),
                             static_cast<int32_t>(x[b]), static_cast<int32_t>(y[b]), static_cast<int32_t>(z[b]));
        };
        // The edge table is shared by all triangles; without this reset preview_add_edge would
        // find it full and ignore the new edges.
        preview_edge_count = 0;
        // The order makes the first two stored edges start on the top row, as edge_walk expects.
        // It holds for a level top too: if corners 0 and 1 share that row, their edge is skipped,
        // and those from 0 to 2 and from 2 to 1 remain.
        if (y[0] >= y[1] && y[0] >= y[2]) {
            edge(0, 2), edge(0, 1), edge(2, 1);
        } else if (y[1] >= y[2]) {
            edge(2, 1), edge(0, 1), edge(0, 2);
        } else {
            edge(2, 1), edge(0, 2), edge(0, 1);
        }
        if (preview_edge_count < 2) continue;
        const uint32_t colour = face_colour(i);
        // A zero flag on all three corners means wholly inside. Otherwise the clipping filler is
        // used, provided at least one corner has a positive depth.
        if (!preview_vclip[v[0]] && !preview_vclip[v[1]] && !preview_vclip[v[2]])
            fill_plain(colour, dzdx);
        else if (z[0] > 0 || z[1] > 0 || z[2] > 0)
            preview_fill_triangle(colour, dzdx);
    }
}

void preview_line(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
    if (!preview_frame) return;
    x0 = std::min<int64_t>(x0, view_last_col);
    x1 = std::min<int64_t>(x1, view_last_col);
    // Drawn from left to right, so x only ever grows and the row alone needs a signed step.
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    int64_t dx = x1 - x0, dy = y1 - y0;
    int64_t x = x0, y = y0;
    if (dx != 0 && dy != 0) {
        const int64_t row_step = dy > 0 ? 1 : -1;
        if (dy < 0) dy = -dy;
        put_pixel(x, y, colour);
        // Collects the smaller difference and steps sideways each time it reaches the larger one.
        // For dx 5 and dy 2 it runs 2, 4, 6, 3, 5, so the row changes on the third and fifth
        // steps.
        int64_t e = 0;
        if (dy < dx) {
            for (int64_t k = 0; k < dx; ++k) {
                ++x;
                e += dy;
                if (e >= dx) {
                    y += row_step;
                    e -= dx;
                }
                put_pixel(x, y, colour);
            }
        } else {
            for (int64_t k = 0; k < dy; ++k) {
                y += row_step;
                e += dx;
                if (e >= dy) {
                    ++x;
                    e -= dy;
                }
                put_pixel(x, y, colour);
            }
        }
    } else if (dy == 0) {
        // A level line needs dx of at least 3 and a row above 0. A single point ends up here as
        // well and draws nothing.
        if (dx > 2 && y0 > 0)
            for (int64_t k = 0; k <= dx; ++k) put_pixel(x0 + k, y0, colour);
    } else if (x0 > 0 && (dy >= 2 || dy <= -2)) {
        // Upright lines are drawn only off column 0 and over at least three pixels.
        const int64_t row_step = dy > 0 ? 1 : -1;
        for (int64_t k = 0, n = dy > 0 ? dy : -dy; k <= n; ++k) put_pixel(x0, y0 + k * row_step, colour);
    }
}

// Cuts the line at the left and right sides first, then at the lowest and highest rows, and hands
// the rest to preview_line.
void preview_line_clipped(int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour) {
    auto outcode = [](int64_t x, int64_t y) {
        int c = x < 0 ? 1 : x > view_last_col ? 2 : 0;
        return c | (y < 0 ? 4 : y > view_last_row ? 8 : 0);
    };
    const int o0 = outcode(x0, y0), o1 = outcode(x1, y1);
    // A shared bit means that both ends lie beyond the same side, so nothing can be visible.
    if (o0 & o1) return;
    if (!o0 && !o1) return preview_line(x0, y0, x1, y1, colour);
    const bool vertical = x0 == x1;
    // Taken once from the uncut ends, so every later cut follows the original line.
    const double s = vertical ? 0 : static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0);
    auto grow = [](int64_t& v, double by) { v = double_to_i64(static_cast<double>(v) + std::trunc(by)); };
    if (!vertical) {
        // Moving an end to the border shifts its row by the slope: from (-10, 0) with slope 0.5 it
        // becomes (0, 5). Both ends can't be left of the view here, as the shared bit has ruled
        // that out.
        if (x0 < 0) grow(y0, static_cast<double>(-x0) * s), x0 = 0;
        else if (x1 < 0) grow(y1, static_cast<double>(-x1) * s), x1 = 0;
    }
    if (x0 > view_last_col && x1 > view_last_col) return;
    if (!vertical) {
        if (x0 > view_last_col) grow(y0, static_cast<double>(view_last_col - x0) * s), x0 = view_last_col;
        else if (x1 > view_last_col) grow(y1, static_cast<double>(view_last_col - x1) * s), x1 = view_last_col;
    }
    // Cutting the columns moved the rows, so a line passing outside a corner may only now show
    // both ends on one side.
    if (y0 < 0 && y1 < 0) return;
    const bool slope = !vertical && s != 0;
    if (y0 < 0) {
        if (slope) grow(x0, static_cast<double>(-y0) / s);
        y0 = 0;
    } else if (y1 < 0) {
        if (slope) grow(x1, static_cast<double>(-y1) / s);
        y1 = 0;
    }
    if (y0 > view_last_row && y1 > view_last_row) return;
    if (y0 > view_last_row) {
        if (slope) grow(x0, static_cast<double>(view_last_row - y0) / s);
        y0 = view_last_row;
    } else if (y1 > view_last_row) {
        if (slope) grow(x1, static_cast<double>(view_last_row - y1) / s);
        y1 = view_last_row;
    }
    // The cuts at the rows moved the columns again, possibly past the sides.
    x0 = std::clamp<int64_t>(x0, 0, view_last_col);
    x1 = std::clamp<int64_t>(x1, 0, view_last_col);
    preview_line(x0, y0, x1, y1, colour);
}

void preview_add_edge(int32_t xa, int32_t ya, int32_t za, int32_t xb, int32_t yb, int32_t zb) {
    // A level edge is left out because it spans no rows, and the divisions below would be by zero.
    if (ya == yb || preview_edge_count >= static_cast<int>(preview_edges.size())) return;
    // Every stored edge runs from the higher row to the lower; column and depth are swapped along
    // with the row so that each corner stays whole.
    if (yb > ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        std::swap(za, zb);
    }
    const double rows = static_cast<double>(int64_t{ya} - yb);
    preview_edge& e = preview_edges[static_cast<size_t>(preview_edge_count++)];
    e.x = xa;
    e.z = za;
    e.first_row = ya;
    e.last_row = yb;
    // The change for one row down: from column 10 on row 8 to column 20 on row 3 it is 10 / 5 = 2.
    e.dx = static_cast<double>(int64_t{xb} - xa) / rows;
    e.dz = static_cast<double>(int64_t{zb} - za) / rows;
}

void preview_fill_triangle(uint32_t colour, double dzdx) {
    if (!preview_frame || !preview_zbuf || preview_edge_count < 2) return;
    edge_walk w;
    int64_t r = w.a.first_row;
    while (r > view_last_row) {
        // Jumps over rows above the view instead of walking them, to just past the nearer edge end
        // or to the top visible row. With view_last_row 99, a start at 120 and edge ends at 110
        // and 50, the first jump is 11 rows to 109, where an edge is replaced; if the new one also
        // ends at 50, the next jump is cut from 60 rows to 10 and lands on 99.
        int64_t h = r - std::max(w.a.last_row, w.b.last_row) + 1;
        if (r - h <= view_last_row) h = r - view_last_row;
        r -= h;
        const double hd = static_cast<double>(h);
        w.xa += hd * w.a.dx, w.za += hd * w.a.dz;
        w.xb += hd * w.b.dx, w.zb += hd * w.b.dz;
        // An edge that ended within the jump is replaced before any drawing; with no entry left,
        // the triangle lies wholly above the view.
        if (w.a.last_row > r && !w.take_next(w.a, w.xa, w.za)) return;
        if (w.b.last_row > r && !w.take_next(w.b, w.xb, w.zb)) return;
    }
    while (r >= 0) {
        draw_row(r, w, dzdx, colour, true);
        --r;
        if (!w.step(r)) return;
    }
}

// Lights one corner with the face's own normal, without shadows, and writes blue, green, red. The
// result stays black when the material has no leaf or the vertex index is out of range.
void preview_light_vertex(const scene_face& face, uint8_t* out, int vertex) {
    out[0] = out[1] = out[2] = 0;
    if (face.material >= material_count) return;
    const shading* sh = tree_first_leaf(material_table[face.material].tree);
    const int32_t vi = face.v[static_cast<size_t>(std::clamp(vertex, 0, 2))];
    if (!sh || !scene_vertex_array || vi < 0 || vi > vm_last(scene_vertex_array)) return;
    const vec3 n{face.normal[0], face.normal[1], face.normal[2]};
    const vec3 p = vm_elem<scene_vertex>(scene_vertex_array, vi)->pos;
    int64_t diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    bool highlight = false;
    const bool shiny = sh->flags & SHADE_SPECULAR;
    for (int32_t li = 0; li < light_count; ++li) {
        const light& l = light_table[static_cast<size_t>(li)];
        if (!(l.flags & LIGHT_ON)) continue;
        vec3 d{l.pos.x - p.x, l.pos.y - p.y, l.pos.z - p.z};
        const double d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const bool directional = l.kind == LIGHT_DIRECTIONAL;
        if (directional) d = l.dir;
        // A vertex exactly at the light's position has no direction to it, and the reciprocal
        // distance below would be infinite.
        if (d2 == 0) continue;
        // The absolute value lights a face from both sides. For lights with a position d isn't
        // normalised yet, so k is multiplied by r further down.
        double k = std::fabs(n.x * d.x + n.y * d.y + n.z * d.z);
        const double r = d2 <= FLT_MAX ? math_rsqrt(static_cast<float>(d2)) : 1 / std::sqrt(d2);
        const double dist = 1 / r;
        if (!directional) d = {d.x * r, d.y * r, d.z * r};
        int32_t c[3] = {l.colour.red, l.colour.green, l.colour.blue};
        if (l.flags & LIGHT_GREY) c[1] = c[2] = c[0];
        double m = 1;
        if ((l.flags & LIGHT_ATTEN) && !directional) {
            if (dist >= l.atten_far) continue;
            if (dist > l.atten_near) {
                // Squared fall-off between the near and far distances: with 10 and 20, a distance
                // of 15 gives t = 0.5 and keeps 0.75 of the light.
                const double t = (dist - l.atten_near) / (l.atten_far - l.atten_near);
                m = 1 - t * t;
            }
        }
        if (l.kind == LIGHT_SPOT) {
            // For a spot l.dir is compared with the direction toward the light, so cs is 1 on the
            // axis and falls toward the cone's rim.
            const double cs = l.dir.x * d.x + l.dir.y * d.y + l.dir.z * d.z;
            if (cs < l.cone_cos) continue;
            // The inner share g of the cone has full strength and the rest fades. With cone_cos
            // 0.8 and cone_soft 0.5, g is 0.1; at cs 0.85, f is 0.5 and 0.75 of the light remains.
            const double u = 1 - cs, g = (1 - l.cone_cos) * l.cone_soft;
            if (u > g) {
                const double f = (u - g) / ((1 - l.cone_cos) - g);
                m *= 1 - f * f;
            }
        }
        if (m != 1)
            for (int32_t& v : c) v = double_to_i32(v * m);
        if (!directional) k *= r;
        // Fixed point with 256 as one: a cosine of 0.5 becomes 128, and a light of 200 adds 100.
        const int64_t q = double_to_i32(k * 256);
        for (int ch = 0; ch < 3; ++ch) diffuse[ch] += (c[ch] * q) >> 8;
        if (shiny) {
            // The highlight uses the same cosine as the diffuse part, not the eye's direction, so
            // face colours needn't be computed again when the view moves.
            const double s = math_pow(k, sh->spec_exponent);
            if (s > 0.003) {
                const int64_t qs = double_to_i32(s * 256);
                for (int ch = 0; ch < 3; ++ch) specular[ch] += (c[ch] * qs) >> 8;
                highlight = true;
            }
        }
    }
    const int32_t amb[3] = {ambient.red, ambient.green, ambient.blue};
    const int32_t base[3] = {sh->diffuse.red, sh->diffuse.green, sh->diffuse.blue};
    const int32_t shine[3] = {sh->specular.red, sh->specular.green, sh->specular.blue};
    for (int ch = 0; ch < 3; ++ch) {
        const int64_t sum = std::clamp<int64_t>(diffuse[ch] + amb[ch], 0, 255);
        const int64_t ssum = std::clamp<int64_t>(specular[ch], 0, 255);
        int64_t j = (sum * base[ch]) >> 8;
        // Full shine is added unscaled, since the shift would turn 255 into 254.
        if (shiny && highlight) j += ssum >= 255 ? shine[ch] : (ssum * shine[ch]) >> 8;
        j = std::min<int64_t>(j, 255);
        // The diffuse colour is applied a second time here.
        out[2 - ch] = static_cast<uint8_t>(std::clamp<int64_t>((base[ch] * j) >> 8, 0, 255));
    }
}

void preview_compute_face_colours() {
    // Never writes past the slots; faces beyond them are read as black by face_colour.
    const int32_t faces = std::min(face_count(), preview_face_slots);
    if (preview_face_colours)
        std::fill(preview_face_colours, preview_face_colours + std::max(0, preview_face_slots), 0);
    const bool progress = face_count() > faces_without_progress;
    int step = 1, run = 0;
    if (progress) {
        progress_open(title_message, nullptr);
        progress_add_bar(0, face_count(), bar_label_message, 1);
        step = std::max(1, (face_count() - 1) / 100);
        progress_cancel = 0;
    }
    for (int32_t i = 0; i < faces; ++i) {
        // The bar moves only when a hundredth of the faces has gathered: for 50001 faces step is
        // 500, and the fourth group brings run to 508.
        if (progress && i % 128 == 0) {
            run += 127;
            if (run >= step) {
                progress_advance(0, run);
                run = 0;
            }
        }
        const bool poll = progress && i % 512 == 0;
        // Events are handled every 512 faces, which gives a cancel the chance to arrive; it is
        // tested once the current face is finished. Faces not reached keep the black set at the
        // start.
        if (poll) win_pump();
        // Copied, because the element isn't locked in its page while the vertex lookups and the
        // event pump run.
        const scene_face f = *vm_elem<scene_face>(scene_face_array, i);
        int sum[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            uint8_t bgr[3];
            preview_light_vertex(f, bgr, k);
            for (int ch = 0; ch < 3; ++ch) sum[ch] += bgr[ch];
        }
        // The three corners are averaged into one flat colour. The sums are in blue, green, red
        // order, hence the reversed indices.
        preview_face_colours[i] = static_cast<int32_t>(pack(sum[2] / 3, sum[1] / 3, sum[0] / 3));
        if (poll && progress_cancel) break;
    }
    if (progress) progress_close(nullptr);
    // The box colours are computed even after a cancel, since the break leaves only the face loop.
    const int32_t materials = std::min(material_count, preview_material_slots);
    for (int32_t i = 0; i < materials; ++i) {
        rgb_triple rgb{0, 0, 0};
        tree_leaf_colour_max(material_table[static_cast<size_t>(i)].tree, &rgb);
        preview_material_colours[i] = static_cast<int32_t>(pack(rgb.red, rgb.green, rgb.blue));
    }
}
