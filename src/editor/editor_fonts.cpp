#include "editor/editor_fonts.h"

#include <algorithm>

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

}  // namespace qb
