#pragma once
// The editor's four text families and the font data behind them.
#include <array>
#include <cstdint>
#include <span>

#include "platform/gui/fonts.h"

namespace qb {

enum class EditorFont : std::uint8_t { MonoRegular = 0, MonoMedium = 1, MonoBold = 2, Title = 3 };

struct EditorFontEntry {
    EditorFont font;
    const char* family;
    const char* data_id;
};

inline constexpr std::array<EditorFontEntry, 4> EDITOR_FONTS = {{
    {EditorFont::MonoRegular, "mono", "jbm-regular"},
    {EditorFont::MonoMedium, "mono-medium", "jbm-medium"},
    {EditorFont::MonoBold, "mono-bold", "jbm-bold"},
    {EditorFont::Title, "title", "space-grotesk"},
}};

inline const char* family_name(EditorFont font) { return EDITOR_FONTS[static_cast<std::size_t>(font)].family; }

// The toolkit's default set with the editor's fonts and families added, and
// JetBrains Mono Regular first in the toolkit's monospace family.
gui::FontDefinitions editor_font_definitions();

// Every family and size the editor draws text in, tooltips included, so all
// of them are rasterised before a window's first frame.
std::span<const gui::FontSize> editor_text_sizes();

}  // namespace qb
