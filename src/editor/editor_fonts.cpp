#include "editor/editor_fonts.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "editor/assets.h"

namespace qb {

gui::FontDefinitions editor_font_definitions() {
    gui::FontDefinitions defs = gui::FontDefinitions::toolkit_default();
    // In this order, each replacing an entry of the same id.
    for (const char* id : {"jbm-regular", "jbm-medium", "jbm-bold", "space-grotesk"})
        defs.font_data[id] = gui::FontData{embedded_font(id)};
    for (const EditorFontEntry& e : EDITOR_FONTS) defs.families[e.family] = {e.data_id};
    // The toolkit's own font stays behind as the fallback for anything
    // JetBrains Mono lacks; the proportional family is left as it is.
    const auto mono = defs.families.find(gui::MONOSPACE_FAMILY);
    if (mono != defs.families.end()) mono->second.insert(mono->second.begin(), "jbm-regular");
    return defs;
}

std::span<const gui::FontSize> editor_text_sizes() {
    static const std::vector<gui::FontSize> sizes = [] {
        std::vector<gui::FontSize> v;
        auto add = [&](EditorFont font, std::initializer_list<float> points) {
            for (const float p : points) v.push_back(gui::FontSize{family_name(font), p});
        };
        // Tagline, knob labels, and the theme's body text of every tooltip.
        add(EditorFont::MonoRegular, {8.0f, 9.0f, 9.5f});
        // Labels, badges, values, the version line and the update button.
        add(EditorFont::MonoMedium, {8.0f, 8.5f, 9.0f, 9.5f, 11.0f});
        // The scope's IN and OUT, the footswitch's ON, selected choices, the
        // selected knob label, the one-cent buttons and the maker's name.
        add(EditorFont::MonoBold, {7.0f, 8.0f, 8.5f, 9.5f, 10.0f, 11.0f});
        // The title and the knob's value: two digits, or "-12".
        add(EditorFont::Title, {24.0f, 26.0f, 32.0f});
        return v;
    }();
    return sizes;
}

}  // namespace qb
