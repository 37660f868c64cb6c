#pragma once
// A small SVG reader and rasteriser for the documents the editor embeds: the
// root's view box and size, groups, and paths filled with solid colours under
// the nonzero or even-odd rule, all in user space. Anything that would draw
// differently from what this model can show (a transform, an arc command, an
// unreadable colour) makes the whole document unreadable instead of being
// drawn wrongly. Output is premultiplied 8-bit RGBA, anti-aliased.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qb::svg {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// One drawing command in user units; a cubic Bézier carries both control
// points, a line none. Quadratic curves are raised to cubics when read.
struct Segment {
    enum class Kind : std::uint8_t { Line, Cubic };
    Kind kind = Kind::Line;
    Point c1, c2, to;
};

struct Subpath {
    Point start;
    std::vector<Segment> segments;
    // Open subpaths are filled as if closed, as SVG fills them.
};

enum class FillRule : std::uint8_t { NonZero, EvenOdd };

// Straight (not premultiplied) colour; alpha already includes the fill
// opacity and every group opacity above the path.
struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

struct FilledPath {
    std::vector<Subpath> subpaths;
    Colour fill;
    FillRule rule = FillRule::NonZero;
};

struct Document {
    // The size in pixels at the reading resolution: the width and height
    // attributes, or the view box's size when they are absent.
    float width = 0.0f;
    float height = 0.0f;
    // The user-space rectangle mapped onto that size.
    float view_x = 0.0f, view_y = 0.0f, view_width = 0.0f, view_height = 0.0f;
    std::vector<FilledPath> paths;
};

struct Options {
    // Pixels per inch for absolute units (in, cm, mm, pt, pc).
    float dpi = 96.0f;
};

// Empty when the text is not a document of the subset above.
std::optional<Document> parse(std::string_view text, const Options& options = {});

// Premultiplied RGBA, rows top to bottom.
class Pixmap {
  public:
    // Empty for a zero side or a size beyond what one allocation may hold.
    static std::optional<Pixmap> create(std::uint32_t width, std::uint32_t height);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    const std::vector<std::uint8_t>& data() const { return data_; }
    std::vector<std::uint8_t>& data() { return data_; }

  private:
    Pixmap(std::uint32_t width, std::uint32_t height);
    std::uint32_t width_;
    std::uint32_t height_;
    std::vector<std::uint8_t> data_;
};

// Maps document pixels to pixmap pixels: x' = sx x + tx, y' = sy y + ty.
struct Transform {
    float sx = 1.0f, sy = 1.0f, tx = 0.0f, ty = 0.0f;
};

// Paints the document's paths in order over what the pixmap holds.
void render(const Document& document, const Transform& transform, Pixmap& pixmap);

}  // namespace qb::svg
