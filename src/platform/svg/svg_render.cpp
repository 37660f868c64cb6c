// Filling paths: curves are flattened to lines in pixel space, and each pixel
// row is sampled on 16 sub-scanlines whose inside spans add their exact
// horizontal overlap to the row's coverage. That gives smooth edges in both
// directions at a cost that suits a logo rasterised once per window opening.
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "platform/svg/svg.h"

namespace qb::svg {
namespace {

// Each sub-scanline's spans add their overlap times 1/SUBSAMPLES, so a row fully inside on every
// sub-scanline sums to a coverage of 1.
constexpr int SUBSAMPLES = 16;
// Largest distance between a flattened curve and the true one, in pixels.
constexpr float FLATNESS = 0.05f;

// One non-horizontal line of a flattened outline in pixel space; dxdy is the change in x per unit
// of y, giving the crossing x at any sample height.
struct Edge {
    float x0, y0, x1, y1;  // y0 < y1
    int dir;               // +1 downwards in the source order, -1 upwards
    float dxdy;
};

// An axis-aligned scale followed by a translation, with no rotation or shear.
struct Mapping {
    float sx, sy, tx, ty;
    Point apply(Point p) const { return Point{p.x * sx + tx, p.y * sy + ty}; }
};

// Horizontal edges never cross a sample line and would divide by zero in dxdy, so they are dropped
// with non-finite ones. Example: a=(0,4), b=(2,0) gives dir -1, stored from (2,0) to (0,4), dxdy
// -0.5.
void add_edge(std::vector<Edge>& edges, Point a, Point b) {
    if (a.y == b.y || !std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return;
    Edge e;
    e.dir = b.y > a.y ? 1 : -1;
    if (b.y < a.y) std::swap(a, b);
    e.x0 = a.x;
    e.y0 = a.y;
    e.x1 = b.x;
    e.y1 = b.y;
    e.dxdy = (b.x - a.x) / (b.y - a.y);
    edges.push_back(e);
}

void flatten_cubic(std::vector<Edge>& edges, Point p0, Point p1, Point p2, Point p3) {
    // The second differences bound how far the curve strays from its chord.
    const float ddx = std::fmax(std::fabs(p0.x - 2 * p1.x + p2.x), std::fabs(p1.x - 2 * p2.x + p3.x));
    const float ddy = std::fmax(std::fabs(p0.y - 2 * p1.y + p2.y), std::fabs(p1.y - 2 * p2.y + p3.y));
    const float dd = std::sqrt(ddx * ddx + ddy * ddy);
    // The segment count grows with the square root of the curvature bound. Example: dd=10 gives
    // sqrt(150)=12.2, so 13 segments; a straight cubic has dd=0 and is clamped up to one chord.
    int n = static_cast<int>(std::ceil(std::sqrt(0.75f * dd / FLATNESS)));
    n = std::clamp(n, 1, 1000);
    Point prev = p0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        const Point p{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
        // The last point is p3 itself, not the evaluated polynomial, so the next segment starts
        // exactly where this curve ends.
        add_edge(edges, prev, i == n ? p3 : p);
        prev = i == n ? p3 : p;
    }
}

std::vector<Edge> edges_of(const FilledPath& path, const Mapping& m) {
    std::vector<Edge> edges;
    for (const Subpath& sp : path.subpaths) {
        const Point start = m.apply(sp.start);
        Point current = start;
        for (const Segment& s : sp.segments) {
            const Point to = m.apply(s.to);
            if (s.kind == Segment::Kind::Line) {
                add_edge(edges, current, to);
            } else {
                flatten_cubic(edges, current, m.apply(s.c1), m.apply(s.c2), to);
            }
            current = to;
        }
        // A subpath that already returns to its start yields a zero-height closing edge here,
        // which add_edge drops.
        add_edge(edges, current, start);  // filled as closed
    }
    return edges;
}

// Adds weight times the overlap of [xa, xb) with each pixel of the row.
void add_span(std::vector<float>& cov, float xa, float xb, float weight) {
    // Spans are clipped to [0, width). Example: xa=2.25, xb=4.5 adds 0.75 to pixel 2, the full
    // weight to pixel 3 and 0.5 to pixel 4.
    const float w = static_cast<float>(cov.size());
    xa = std::fmax(xa, 0.0f);
    xb = std::fmin(xb, w);
    if (!(xb > xa)) return;
    const auto ia = static_cast<std::size_t>(xa);
    const auto ib = static_cast<std::size_t>(xb);
    if (ia == ib) {
        cov[ia] += (xb - xa) * weight;
        return;
    }
    cov[ia] += (static_cast<float>(ia + 1) - xa) * weight;
    for (std::size_t i = ia + 1; i < ib; ++i) cov[i] += weight;
    // When xb equals the width, ib is one past the last pixel and holds no partial part.
    if (ib < cov.size()) cov[ib] += (xb - static_cast<float>(ib)) * weight;
}

void fill_path(const FilledPath& path, const Mapping& m, Pixmap& pixmap) {
    std::vector<Edge> edges = edges_of(path, m);
    if (edges.empty() || path.fill.a <= 0.0f) return;
    // Sorting by top lets the scan add edges to the active list in one forward pass through
    // next_edge.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    float top = std::numeric_limits<float>::max(), bottom = std::numeric_limits<float>::lowest();
    for (const Edge& e : edges) {
        top = std::fmin(top, e.y0);
        bottom = std::fmax(bottom, e.y1);
    }
    const int height = static_cast<int>(pixmap.height());
    const int row_first = std::max(0, static_cast<int>(std::floor(top)));
    const int row_last = std::min(height - 1, static_cast<int>(std::ceil(bottom)));
    if (row_first > row_last) return;

    const std::size_t width = pixmap.width();
    std::vector<float> cov(width);
    std::vector<const Edge*> active;
    std::vector<std::pair<float, int>> crossings;
    std::size_t next_edge = 0;
    const float weight = 1.0f / SUBSAMPLES;
    const Colour c = path.fill;

    for (int row = row_first; row <= row_last; ++row) {
        std::fill(cov.begin(), cov.end(), 0.0f);
        bool touched = false;
        for (int s = 0; s < SUBSAMPLES; ++s) {
            // Each sub-scanline is sampled at its centre, row + (s + 0.5) / 16.
            const float y = static_cast<float>(row) + (static_cast<float>(s) + 0.5f) / SUBSAMPLES;
            while (next_edge < edges.size() && edges[next_edge].y0 <= y) active.push_back(&edges[next_edge++]);
            // Edges cover [y0, y1), so a vertex shared by two edges is crossed once, not twice.
            std::erase_if(active, [y](const Edge* e) { return e->y1 <= y; });
            crossings.clear();
            for (const Edge* e : active) {
                if (y < e->y0) continue;
                crossings.emplace_back(e->x0 + (y - e->y0) * e->dxdy, e->dir);
            }
            if (crossings.size() < 2) continue;
            // Pairs sort by x first, so spans run left to right between consecutive crossings.
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                // Winding is summed left to right. Example: two nested outlines of the same
                // direction give 1 then 2; non-zero fills the inner hole, even-odd leaves it
                // empty.
                const bool inside = path.rule == FillRule::NonZero ? winding != 0 : (winding & 1) != 0;
                if (inside) {
                    add_span(cov, crossings[i].first, crossings[i + 1].first, weight);
                    touched = true;
                }
            }
        }
        if (!touched) continue;
        std::uint8_t* px = pixmap.data().data() + static_cast<std::size_t>(row) * width * 4;
        for (std::size_t x = 0; x < width; ++x, px += 4) {
            // Rounding can push the summed coverage just past 1.
            const float coverage = std::fmin(cov[x], 1.0f);
            if (coverage <= 0.0f) continue;
            const float a = coverage * c.a;
            const float src[4] = {c.r * a, c.g * a, c.b * a, a};
            for (int k = 0; k < 4; ++k) {
                const float dst = static_cast<float>(px[k]) / 255.0f;
                // Premultiplied source-over on RGBA bytes. Example: coverage 0.5 of opaque red
                // over zero gives red 0.5, stored as 128.
                const float out = src[k] + dst * (1.0f - a);
                px[k] = static_cast<std::uint8_t>(std::lround(std::fmin(out, 1.0f) * 255.0f));
            }
        }
    }
}

}  // namespace

// The buffer starts zeroed, as fully transparent pixels.
Pixmap::Pixmap(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height), data_(static_cast<std::size_t>(width) * height * 4, 0) {}

std::optional<Pixmap> Pixmap::create(std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return std::nullopt;
    // Rows are addressed with 32-bit strides by the texture upload as well.
    const std::uint64_t bytes = std::uint64_t{width} * height * 4;
    // Example: 32768 by 32768 needs 4294967296 bytes and is refused; 16384 by 16384 needs
    // 1073741824 and passes.
    if (bytes > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
    try {
        // An allocation that fails is reported as no pixmap rather than thrown.
        return Pixmap(width, height);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

void render(const Document& document, const Transform& transform, Pixmap& pixmap) {
    // Written as negated comparisons so that NaN sizes are rejected along with zero and negative
    // ones.
    if (!(document.view_width > 0.0f) || !(document.view_height > 0.0f)) return;
    // The view box is fitted into the document's size, uniformly and centred.
    const float scale = std::fmin(document.width / document.view_width, document.height / document.view_height);
    // Example: a 200 by 100 document with view box 0 0 100 100 gives scale 1, ox 50 and oy 0,
    // centring it horizontally.
    const float ox = (document.width - document.view_width * scale) * 0.5f - document.view_x * scale;
    const float oy = (document.height - document.view_height * scale) * 0.5f - document.view_y * scale;
    // The caller's transform applies after the view fit: x becomes (x * scale + ox) * sx + tx.
    const Mapping m{scale * transform.sx, scale * transform.sy, ox * transform.sx + transform.tx,
                    oy * transform.sy + transform.ty};
    // Paths are blended in document order, each over those before it.
    for (const FilledPath& path : document.paths) fill_path(path, m, pixmap);
}

}  // namespace qb::svg
