// Reading the SVG subset: a forgiving XML scan (declarations, comments and
// text are skipped), the root's geometry, inherited fill properties and path
// data. Whatever the subset cannot draw faithfully ends the read with nothing.
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/svg/svg.h"

namespace qb::svg {
namespace {

// Spaces, tabs, line breaks and form feeds are the only separators; any other character, a
// vertical tab included, ends a number and belongs to a name.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A number of the SVG grammar at the front of s; s moves past it. A second
// dot starts the next number ("1.5.5" is 1.5 and .5), as path data allows.
std::optional<float> take_number(std::string_view& s) {
    // The scan first works out the number's extent by hand, so that from_chars only ever sees
    // characters already known to form a number.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t digits_start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    // A digit is needed on one side of the dot at least, so ".", "-" and "+." are not numbers
    // while "5." and ".5" are.
    bool any_digit = i > digits_start;
    if (i < s.size() && s[i] == '.') {
        const std::size_t frac_start = ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
        any_digit = any_digit || i > frac_start;
    }
    // On failure s is left untouched, which lets a caller try a letter or a unit at the same
    // place.
    if (!any_digit) return std::nullopt;
    // "-1.5e3,2" yields -1500 and leaves ",2"; "2e" and "2e+" yield 2 and leave the "e" for the
    // caller, which in path data makes it a command letter.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        if (j > exp_start) i = j;  // an "e" without digits belongs to what follows
    }
    // from_chars takes no leading '+'.
    std::string_view text = s.substr(0, i);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole extent must convert and be finite; a value such as "1e39", out of float range,
    // makes from_chars report an error and the number is refused.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    s.remove_prefix(i);
    return value;
}

// Takes at most one comma with any spaces around it, so ",," leaves the second comma in front of
// the next number, whose read then fails.
void skip_separators(std::string_view& s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    if (!s.empty() && s.front() == ',') s.remove_prefix(1);
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
}

// A length with an optional unit, in pixels at the given resolution. A
// percentage has no size of its own here: empty, and the caller falls back.
std::optional<float> parse_length(std::string_view text, float dpi, bool& is_percent) {
    // A length that mixes text with its number, such as "10 px" with an inner space, is accepted,
    // because the unit is trimmed separately from the number.
    text = trim(text);
    is_percent = false;
    auto value = take_number(text);
    if (!value) return std::nullopt;
    const std::string_view unit = trim(text);
    // A bare number counts as pixels; units are compared case-sensitively, so "PX" or "Mm" is
    // unknown.
    if (unit.empty() || unit == "px") return *value;
    if (unit == "%") {
        is_percent = true;
        return std::nullopt;
    }
    // At the default 96 dpi, "1in" is 96, "2.54cm" is 96, "10mm" about 37.8, "72pt" 96 and "6pc"
    // 96.
    if (unit == "in") return *value * dpi;
    if (unit == "cm") return *value * dpi / 2.54f;
    if (unit == "mm") return *value * dpi / 25.4f;
    if (unit == "pt") return *value * dpi / 72.0f;
    if (unit == "pc") return *value * dpi / 6.0f;
    // An unknown unit (em, ex, vw) is empty with is_percent false, which read_root treats as an
    // error rather than a fallback.
    return std::nullopt;
}

// -1 marks a character that is not a hex digit; every caller turns it into an unreadable colour.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A fill: "none" (nullopt inside the optional), a hex colour or a few names.
std::optional<std::optional<Colour>> parse_paint(std::string_view text) {
    text = trim(text);
    if (text == "none") return std::optional<Colour>{};
    if (text == "black") return std::optional<Colour>{Colour{0, 0, 0, 1}};
    if (text == "white") return std::optional<Colour>{Colour{1, 1, 1, 1}};
    // Only the names "none", "black" and "white" are known; any other name, "currentColor" or a
    // url() reference is unreadable, and a length-4 or length-7 text must start with '#'.
    if (text.size() == 4 || text.size() == 7) {
        if (text[0] != '#') return std::nullopt;
        int channels[3] = {0, 0, 0};
        const bool short_form = text.size() == 4;
        for (int c = 0; c < 3; ++c) {
            if (short_form) {
                const int d = hex_digit(text[1 + c]);
                if (d < 0) return std::nullopt;
                // In the short form each digit is doubled, since 17 is 0x11: "#f80" gives 255, 136
                // and 0.
                channels[c] = d * 17;
            } else {
                const int hi = hex_digit(text[1 + 2 * c]);
                const int lo = hex_digit(text[2 + 2 * c]);
                if (hi < 0 || lo < 0) return std::nullopt;
                // "#ff8000" gives 255, 128 and 0; forms with an alpha digit have other lengths and
                // are refused, so the alpha is always 1.
                channels[c] = hi * 16 + lo;
            }
        }
        return std::optional<Colour>{Colour{channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, 1.0f}};
    }
    return std::nullopt;
}

// A number alone, with no unit or percent sign: "50%" is unreadable. The value is clamped to 0 to
// 1, so "1.5" gives 1 and "-0.2" gives 0.
std::optional<float> parse_opacity(std::string_view text) {
    text = trim(text);
    auto value = take_number(text);
    if (!value || !trim(text).empty()) return std::nullopt;
    return std::fmin(std::fmax(*value, 0.0f), 1.0f);
}

// Path data. Quadratics become cubics; arcs are outside the subset.
std::optional<std::vector<Subpath>> parse_path_data(std::string_view d) {
    // Each Subpath is opened lazily by the first segment after a move or a close, at the point
    // where the pen stands.
    std::vector<Subpath> out;
    Point current, start;
    // The second control point of the last cubic and the control of the last quadratic; S and T
    // mirror them about the current point.
    Point last_cubic_ctrl, last_quad_ctrl;
    // The upper-case letter of the previous command, so "c" followed by "S" still counts as a
    // cubic before a smooth cubic.
    char last_cmd = 0;
    char cmd = 0;
    // Cleared by a close, so a drawing command after Z without a move starts a new subpath at the
    // point the close returned to.
    bool have_subpath = false;

    auto begin_subpath_if_needed = [&] {
        if (!have_subpath) {
            out.push_back(Subpath{current, {}});
            start = current;
            have_subpath = true;
        }
    };
    auto add_line = [&](Point to) {
        begin_subpath_if_needed();
        out.back().segments.push_back(Segment{Segment::Kind::Line, {}, {}, to});
        current = to;
    };
    auto add_cubic = [&](Point c1, Point c2, Point to) {
        begin_subpath_if_needed();
        out.back().segments.push_back(Segment{Segment::Kind::Cubic, c1, c2, to});
        last_cubic_ctrl = c2;
        current = to;
    };
    // A quadratic is the cubic whose controls lie two thirds of the way
    // from each end to its one control point.
    auto add_quadratic = [&](Point q, Point to) {
        const Point p0 = current;
        add_cubic(Point{p0.x + 2.0f / 3.0f * (q.x - p0.x), p0.y + 2.0f / 3.0f * (q.y - p0.y)},
                  Point{to.x + 2.0f / 3.0f * (q.x - to.x), to.y + 2.0f / 3.0f * (q.y - to.y)}, to);
        // Set after add_cubic, which has also set last_cubic_ctrl; S reflects that value only
        // after C or S, so it is never used after a quadratic.
        last_quad_ctrl = q;
    };

    d = trim(d);
    while (true) {
        skip_separators(d);
        if (d.empty()) break;
        const char c = d.front();
        // A letter sets the command; a number with no letter repeats the current command with
        // fresh arguments, as in "L1 1 2 2".
        if (std::isalpha(static_cast<unsigned char>(c))) {
            cmd = c;
            d.remove_prefix(1);
        } else if (cmd == 0 || cmd == 'Z' || cmd == 'z') {
            return std::nullopt;  // numbers without a command
        }
        const bool rel = std::islower(static_cast<unsigned char>(cmd)) != 0;
        // The base is taken once per command, before any of its points, so the three points of one
        // "c" are all relative to the point where that curve starts.
        const Point base = rel ? current : Point{};
        auto num = [&]() -> std::optional<float> {
            skip_separators(d);
            return take_number(d);
        };
        auto point = [&]() -> std::optional<Point> {
            auto x = num();
            if (!x) return std::nullopt;
            auto y = num();
            if (!y) return std::nullopt;
            return Point{base.x + *x, base.y + *y};
        };
        switch (cmd) {
            case 'M':
            case 'm': {
                auto p = point();
                if (!p) return std::nullopt;
                current = *p;
                // Each move opens a subpath at once, so "M0 0 M5 5" leaves a subpath at (0,0) with
                // no segments before the one at (5,5).
                have_subpath = false;
                begin_subpath_if_needed();
                // Further pairs after a move are lines.
                cmd = rel ? 'l' : 'L';
                last_cmd = 'M';
                // continue skips the update at the end of the loop, so last_cmd stays 'M' and a
                // following S or T does not reflect any control. "m10 10 20 0" moves to (10,10)
                // and then draws a relative line to (30,10).
                continue;
            }
            case 'L':
            case 'l': {
                auto p = point();
                if (!p) return std::nullopt;
                add_line(*p);
                break;
            }
            case 'H':
            case 'h': {
                auto x = num();
                if (!x) return std::nullopt;
                // H keeps the current y; its x is absolute unless relative, and V does the same
                // for the other axis.
                add_line(Point{(rel ? current.x : 0.0f) + *x, current.y});
                break;
            }
            case 'V':
            case 'v': {
                auto y = num();
                if (!y) return std::nullopt;
                add_line(Point{current.x, (rel ? current.y : 0.0f) + *y});
                break;
            }
            case 'C':
            case 'c': {
                auto c1 = point();
                // Each later point is read only if the earlier one succeeded, so one check of the
                // last point covers all three.
                auto c2 = c1 ? point() : std::nullopt;
                auto to = c2 ? point() : std::nullopt;
                if (!to) return std::nullopt;
                add_cubic(*c1, *c2, *to);
                break;
            }
            case 'S':
            case 's': {
                auto c2 = point();
                auto to = c2 ? point() : std::nullopt;
                if (!to) return std::nullopt;
                // After C or S the first control mirrors the previous second control: with the pen
                // at (10,0) and that control at (8,-2) it is (12,2). After anything else it equals
                // the current point.
                const bool follows = last_cmd == 'C' || last_cmd == 'S';
                const Point c1 =
                    follows ? Point{2 * current.x - last_cubic_ctrl.x, 2 * current.y - last_cubic_ctrl.y} : current;
                add_cubic(c1, *c2, *to);
                break;
            }
            case 'Q':
            case 'q': {
                auto q = point();
                auto to = q ? point() : std::nullopt;
                if (!to) return std::nullopt;
                add_quadratic(*q, *to);
                break;
            }
            case 'T':
            case 't': {
                auto to = point();
                if (!to) return std::nullopt;
                // last_quad_ctrl also holds the control a T worked out, so a chain of T commands
                // keeps mirroring.
                const bool follows = last_cmd == 'Q' || last_cmd == 'T';
                const Point q =
                    follows ? Point{2 * current.x - last_quad_ctrl.x, 2 * current.y - last_quad_ctrl.y} : current;
                add_quadratic(q, *to);
                break;
            }
            case 'Z':
            case 'z':
                // The closing line is added only when the pen is away from the start, so a path
                // that already ends there gets no zero-length segment.
                if (have_subpath) {
                    const Point s = out.back().start;
                    if (current.x != s.x || current.y != s.y) add_line(s);
                }
                // With no subpath open, a close only moves the pen back to the last start.
                current = start;
                have_subpath = false;
                break;
            // A, a and any other letter, including a stray "e" that a number left behind, refuse
            // the whole path data.
            default: return std::nullopt;  // arcs and unknown letters
        }
        // Upper case, so a relative and an absolute form of the same command are treated alike
        // when the next S or T looks back.
        last_cmd = static_cast<char>(std::toupper(static_cast<unsigned char>(cmd)));
    }
    // Empty or blank data gives an empty list, which is not an error; the caller then adds no
    // path.
    return out;
}

// Inherited fill properties down the element tree.
struct Style {
    // The initial values SVG gives these properties: a black fill at full opacity under the
    // nonzero rule.
    std::optional<Colour> fill = Colour{0, 0, 0, 1};
    float fill_opacity = 1.0f;
    FillRule rule = FillRule::NonZero;
};

struct Attribute {
    std::string_view name;
    std::string value;
};

// Only the five predefined named entities are replaced; numeric references such as "&#38;" and any
// other name are kept as written, with the '&' as a plain character.
std::string decode_entities(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '&') {
            out.push_back(raw[i]);
            continue;
        }
        static constexpr std::pair<std::string_view, char> ENTITIES[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
        bool matched = false;
        for (const auto& [name, ch] : ENTITIES) {
            if (raw.substr(i, name.size()) == name) {
                out.push_back(ch);
                // One less than the entity's length, because the loop's own increment moves past
                // its last character.
                i += name.size() - 1;
                matched = true;
                break;
            }
        }
        if (!matched) out.push_back('&');
    }
    return out;
}

// Applies the fill properties an element sets. False for a property whose
// value the subset cannot honour.
bool apply_style_attribute(const Attribute& a, Style& style) {
    // Attributes other than these three pass unchanged and report true; rejecting them is left to
    // is_unsupported_attribute and to the caller's own check for opacity.
    if (a.name == "fill") {
        auto paint = parse_paint(a.value);
        if (!paint) return false;
        style.fill = *paint;
    } else if (a.name == "fill-opacity") {
        auto o = parse_opacity(a.value);
        if (!o) return false;
        style.fill_opacity = *o;
    } else if (a.name == "fill-rule") {
        const std::string_view v = trim(a.value);
        if (v == "nonzero") {
            style.rule = FillRule::NonZero;
        } else if (v == "evenodd") {
            style.rule = FillRule::EvenOdd;
        } else {
            return false;
        }
    }
    return true;
}

// Attributes that would change the drawing in ways the subset does not model.
bool is_unsupported_attribute(const Attribute& a) {
    if (a.name == "transform" || a.name == "style" || a.name == "clip-path" || a.name == "mask" || a.name == "filter")
        return true;
    // A stroke of "none" draws nothing and is allowed; any other stroke value makes the document
    // unreadable, while stroke-width and the like are accepted and ignored.
    if (a.name == "stroke") return trim(a.value) != "none";
    return false;
}

// A cursor into text; pos only grows, and only the helpers below and the tag readers move it.
struct Reader {
    std::string_view text;
    std::size_t pos = 0;

    bool starts_with(std::string_view s) const { return text.substr(pos, s.size()) == s; }

    bool skip_past(std::string_view s) {
        const std::size_t at = text.find(s, pos);
        if (at == std::string_view::npos) return false;
        pos = at + s.size();
        return true;
    }

    // Stops at a space, '/', '>' or '=' and may return an empty name; namespace prefixes stay part
    // of the name, so "svg:path" is not "path".
    std::string_view take_name() {
        const std::size_t start = pos;
        while (pos < text.size()) {
            const char c = text[pos];
            if (is_space(c) || c == '/' || c == '>' || c == '=') break;
            ++pos;
        }
        return text.substr(start, pos - start);
    }

    void skip_space() {
        while (pos < text.size() && is_space(text[pos])) ++pos;
    }
};

// A start tag after its '<': name, attributes and whether it closes itself.
struct Tag {
    std::string_view name;
    std::vector<Attribute> attributes;
    bool self_closing = false;

    // The first attribute with the name is returned, while the style loops apply every one in
    // order, so for a repeated fill the style ends with the last value.
    const std::string* find(std::string_view attr) const {
        for (const auto& a : attributes)
            if (a.name == attr) return &a.value;
        return nullptr;
    }
};

// The tag fails when its name is empty (as in "< svg" or "<>"), when an attribute has no "=" or an
// unquoted value, or when the text ends before '>'. A quoted value may hold '>' or '/' freely.
std::optional<Tag> read_tag(Reader& r) {
    Tag tag;
    tag.name = r.take_name();
    if (tag.name.empty()) return std::nullopt;
    while (true) {
        r.skip_space();
        if (r.pos >= r.text.size()) return std::nullopt;
        if (r.starts_with("/>")) {
            r.pos += 2;
            tag.self_closing = true;
            return tag;
        }
        if (r.text[r.pos] == '>') {
            ++r.pos;
            return tag;
        }
        Attribute a;
        a.name = r.take_name();
        if (a.name.empty()) return std::nullopt;
        r.skip_space();
        if (r.pos >= r.text.size() || r.text[r.pos] != '=') return std::nullopt;
        ++r.pos;
        r.skip_space();
        if (r.pos >= r.text.size()) return std::nullopt;
        const char quote = r.text[r.pos];
        if (quote != '"' && quote != '\'') return std::nullopt;
        const std::size_t end = r.text.find(quote, r.pos + 1);
        if (end == std::string_view::npos) return std::nullopt;
        a.value = decode_entities(r.text.substr(r.pos + 1, end - r.pos - 1));
        r.pos = end + 1;
        tag.attributes.push_back(std::move(a));
    }
}

// Zero view-box sides are accepted and negative ones refused; the four numbers may be separated by
// spaces or single commas, and trailing text makes the root unreadable.
bool read_root(const Tag& tag, const Options& options, Document& doc) {
    if (tag.name != "svg") return false;
    bool have_view_box = false;
    if (const std::string* vb = tag.find("viewBox")) {
        std::string_view s = *vb;
        float v[4];
        for (float& x : v) {
            skip_separators(s);
            auto n = take_number(s);
            if (!n) return false;
            x = *n;
        }
        if (!trim(s).empty() || v[2] < 0.0f || v[3] < 0.0f) return false;
        doc.view_x = v[0];
        doc.view_y = v[1];
        doc.view_width = v[2];
        doc.view_height = v[3];
        have_view_box = true;
    }
    // A missing size takes the view box's; a percentage also falls back, leaving ok set; a
    // negative size or an unknown unit clears ok. width="100%" with viewBox "0 0 24 24" gives a
    // width of 24.
    auto length = [&](const char* name, float fallback, bool& ok) {
        const std::string* text = tag.find(name);
        if (!text) return fallback;
        bool percent = false;
        auto value = parse_length(*text, options.dpi, percent);
        if (value && *value >= 0.0f) return *value;
        if (!percent) ok = false;
        return fallback;
    };
    bool ok = true;
    doc.width = length("width", doc.view_width, ok);
    doc.height = length("height", doc.view_height, ok);
    if (!ok) return false;
    // With no view box the fallbacks were zero, so both sizes must be given, and user space then
    // spans the document's own pixel size.
    if (!have_view_box) {
        // Without a view box user units are pixels, and a size is needed.
        if (!tag.find("width") || !tag.find("height")) return false;
        doc.view_width = doc.width;
        doc.view_height = doc.height;
    }
    return true;
}

}  // namespace

std::optional<Document> parse(std::string_view text, const Options& options) {
    Reader r{text};
    Document doc;
    bool have_root = false;
    bool root_closed = false;
    // One entry per open element: its style, and whether its content is
    // skipped (title, desc, metadata, defs).
    struct Open {
        std::string_view name;
        Style style;
        bool skipped;
    };
    std::vector<Open> stack;

    // Text between tags is never read; only the markup decides the result.
    while (r.pos < text.size()) {
        const std::size_t lt = text.find('<', r.pos);
        if (lt == std::string_view::npos) break;
        r.pos = lt;
        if (r.starts_with("<!--")) {
            if (!r.skip_past("-->")) return std::nullopt;
            continue;
        }
        if (r.starts_with("<?")) {
            if (!r.skip_past("?>")) return std::nullopt;
            continue;
        }
        if (r.starts_with("<![CDATA[")) {
            if (!r.skip_past("]]>")) return std::nullopt;
            continue;
        }
        // Any '[' before the first '>' is taken as an internal subset and refuses the document, so
        // no entity outside the five known ones can take effect.
        if (r.starts_with("<!")) {
            // A document type with an internal subset could define entities.
            const std::size_t gt = text.find('>', r.pos);
            if (gt == std::string_view::npos) return std::nullopt;
            if (text.substr(r.pos, gt - r.pos).find('[') != std::string_view::npos) return std::nullopt;
            r.pos = gt + 1;
            continue;
        }
        if (r.starts_with("</")) {
            r.pos += 2;
            const std::string_view name = r.take_name();
            r.skip_space();
            if (r.pos >= text.size() || text[r.pos] != '>') return std::nullopt;
            ++r.pos;
            // A closing tag must name the innermost open element, skipped ones included, since
            // they are on the stack too.
            if (stack.empty() || stack.back().name != name) return std::nullopt;
            stack.pop_back();
            if (stack.empty()) root_closed = true;
            continue;
        }
        ++r.pos;
        auto tag = read_tag(r);
        if (!tag) return std::nullopt;
        // No element may follow the closed root, though comments, instructions and text may.
        if (root_closed) return std::nullopt;

        if (!have_root) {
            if (!read_root(*tag, options, doc)) return std::nullopt;
            have_root = true;
            Style style;
            for (const auto& a : tag->attributes) {
                // The root may set fill properties for its descendants, but an opacity on it is
                // refused, as on a group.
                if (is_unsupported_attribute(a) || !apply_style_attribute(a, style)) return std::nullopt;
                if (a.name == "opacity") return std::nullopt;
            }
            if (tag->self_closing) {
                // A self-closing root is a complete document with no paths.
                root_closed = true;
            } else {
                stack.push_back({tag->name, style, false});
            }
            continue;
        }

        // Safe to read: a root has been read and is not closed, so the stack holds at least the
        // root.
        const bool parent_skipped = stack.back().skipped;
        const Style inherited = stack.back().style;
        const std::string_view name = tag->name;
        const bool skipped_kind = name == "title" || name == "desc" || name == "metadata" || name == "defs";
        // Inside a skipped element nothing is checked, so a transform or an unknown element within
        // defs does not refuse the document; non-self-closing skipped elements are pushed so their
        // children stay skipped.
        if (parent_skipped || skipped_kind) {
            if (!tag->self_closing) stack.push_back({name, inherited, true});
            continue;
        }
        // Any other drawing element (rect, circle, text, use, ...) refuses the whole document
        // rather than being left out.
        if (name != "g" && name != "path") return std::nullopt;

        Style style = inherited;
        float opacity = 1.0f;
        for (const auto& a : tag->attributes) {
            if (is_unsupported_attribute(a) || !apply_style_attribute(a, style)) return std::nullopt;
            if (a.name == "opacity") {
                // A group's opacity composites the group as one layer, which
                // this painter does not model; on a single path it is exact.
                if (name == "g") return std::nullopt;
                auto o = parse_opacity(a.value);
                if (!o) return std::nullopt;
                opacity = *o;
            }
        }
        if (name == "path") {
            const std::string* d = tag->find("d");
            std::vector<Subpath> subpaths;
            if (d) {
                auto parsed = parse_path_data(*d);
                if (!parsed) return std::nullopt;
                subpaths = std::move(*parsed);
            }
            // A missing d, empty path data or a fill of "none" adds nothing, but the element is
            // still pushed below so its closing tag matches.
            if (style.fill && !subpaths.empty()) {
                Colour fill = *style.fill;
                // Inherited fill-opacity multiplies with the path's own opacity: 0.5 and 0.5 on a
                // colour with alpha 1 give 0.25.
                fill.a *= style.fill_opacity * opacity;
                doc.paths.push_back(FilledPath{std::move(subpaths), fill, style.rule});
            }
        }
        if (!tag->self_closing) stack.push_back({name, style, false});
    }
    // Text with no root element, or with a root never closed, is not a document.
    if (!have_root || !root_closed) return std::nullopt;
    return doc;
}

}  // namespace qb::svg
