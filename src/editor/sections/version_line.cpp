#include "editor/sections/version_line.h"

#include <string_view>
#include <vector>

#include "base/product.h"
#include "editor/widgets/pill_button.h"
#include "editor/widgets/text_job.h"
#include "platform/framework/utf8.h"
#include "update_check/update_check.h"

namespace qb {
namespace {

constexpr float RIGHT_EDGE = 708.0f;
const gui::Rect UPDATE_PILL = gui::Rect::from_corners(604.0f, 392.0f, 708.0f, 416.0f);
constexpr gui::Colour VERSION_COLOUR = gui::Colour::rgb(25, 211, 240);
constexpr gui::Colour UPDATE_COLOUR = gui::Colour::rgb(255, 179, 71);

void draw_version(Panel& panel) {
    // Appended, not concatenated from a literal: GCC 12 at -O3 reports a false
    // overlap in the inlined operator+.
    std::string text = "v";
    text += VERSION;
    const gui::Galley line = panel.gui.layout(text_job(text, EditorFont::MonoMedium, VERSION_COLOUR, 8.5f, 0.8f));
    panel.painter.galley(gui::Vec2{right_aligned_left(line, RIGHT_EDGE), 399.33f}, line);
}

// A page of up to this many characters shows whole in the tooltip, a few
// rows of it; a longer one (the maker's answer may hold thousands) shows its
// start, where the host is, and its end, where the file is, around an
// ellipsis, so the tooltip stays inside the window.
constexpr std::size_t PAGE_SHOWN_WHOLE = 120;
constexpr std::size_t PAGE_HEAD_SHOWN = 80;
constexpr std::size_t PAGE_TAIL_SHOWN = PAGE_SHOWN_WHOLE - PAGE_HEAD_SHOWN - 1;

// Counted in characters, so none is cut in two; a malformed byte counts as
// one.
std::string shortened_page(std::string_view page) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < page.size();) {
        starts.push_back(pos);
        if (!fw::next_code_point(page, pos)) ++pos;
    }
    if (starts.size() <= PAGE_SHOWN_WHOLE) return std::string(page);
    return std::string(page.substr(0, starts[PAGE_HEAD_SHOWN])) + "\u2026" +
           std::string(page.substr(starts[starts.size() - PAGE_TAIL_SHOWN]));
}

}  // namespace

std::string update_tooltip(const UpdateInfo& update) {
    std::string_view where = update.url;
    while (where.starts_with("https://")) where.remove_prefix(8);
    return "Quillbend " + update.version + " is available. You have " + std::string(VERSION) + ". Opens " +
           shortened_page(where);
}

void version_line(Panel& panel) {
    const auto update = latest_update();
    if (!update) {
        draw_version(panel);
        return;
    }
    const gui::Response r =
        pill_button(panel, UPDATE_PILL, "update", "UPDATE " + update->version, UPDATE_COLOUR, update_tooltip(*update));
    // The whole address as stored: the window shell opens only https pages.
    if (r.clicked) panel.gui.open_url(update->url);
}

}  // namespace qb
