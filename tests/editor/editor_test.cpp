// The editor object, its build step and its frames, through offscreen windows.
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "editor/assets.h"
#include "editor/editor_fonts.h"
#include "editor/editor_frames.h"
#include "editor/logo.h"
#include "editor/theme.h"
#include "editor/ui_state.h"
#include "editor_instance.h"
#include "lib/down_tuner_params.h"
#include "platform/gui/fonts.h"
#include "platform/gui/toolkit_lock.h"
#include "platform/window/egl_offscreen.h"
#include "platform/window/gui_editor.h"
#include "scope/scope.h"
#include "support/child_process.h"
#include "support/offscreen.h"
#include "support/recording_context.h"
#include "support/temp_dir.h"

using namespace qb;
using testsupport::pixel_at;
using testsupport::Rgba;

namespace {

using Instance = testsupport::EditorInstance;

TEST(Editor, AWindowShowsThePanelAcrossItsWholeSize) {
    Instance inst;
    EXPECT_EQ(inst.editor->size(), (std::pair<std::uint32_t, std::uint32_t>{720, 424}));
    EXPECT_FALSE(inst.editor->scale().has_value());
    EXPECT_TRUE(inst.editor->can_open(fw::ParentKind::X11Window));
    EXPECT_FALSE(inst.editor->can_open(fw::ParentKind::MacView));
    auto win = inst.open();
    ASSERT_TRUE(win);
    EXPECT_EQ(win->width(), 720u);
    EXPECT_EQ(win->height(), 424u);
    win->frame({}, 0.0);
    win->frame({}, 0.015);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("editor_frame", px, 720, 424);
    for (auto [x, y] : {std::pair{0u, 0u}, {5u, 5u}, {5u, 212u}, {719u, 423u}, {360u, 400u}})
        EXPECT_EQ(pixel_at(px, 720, x, y), (Rgba{11, 10, 16, 255})) << x << "," << y;
    // The logo in the header's corner: light letters and the red ring, the
    // letters tinted to 225 of 255.
    int light = 0, red = 0, brightest = 0;
    for (std::uint32_t y = 11; y < 37; ++y) {
        for (std::uint32_t x = 14; x < 106; ++x) {
            const Rgba c = pixel_at(px, 720, x, y);
            if (c.r > 150 && c.g > 150) ++light;
            if (c.r > 150 && c.g < 60) ++red;
            brightest = std::max(brightest, c.g);
        }
    }
    EXPECT_GT(light, 100);
    EXPECT_GT(red, 10);
    EXPECT_LE(brightest, 214);
    // Nothing else on the logo's row between it and the title.
    for (std::uint32_t x = 108; x < 280; x += 7) EXPECT_EQ(pixel_at(px, 720, x, 24), (Rgba{11, 10, 16, 255})) << x;
}

TEST(Editor, WithoutALogoTheHeaderShowsTheMakersName) {
    struct Client final : window::WindowClient {
        std::shared_ptr<DownTunerParams> params = DownTunerParams::create();
        std::shared_ptr<Scope> scope = Scope::create();
        testsupport::RecordingContext context;
        UiState ui = UiState::create();
        void build(gui::Context& c) override { c.set_fonts(editor_font_definitions()); }
        void frame(gui::Context& c) override { update_editor(*params, *scope, c, context, ui); }
    };
    testsupport::use_surfaceless_egl();
    auto win = window::OffscreenWindow::open(720, 424, std::make_unique<Client>());
    ASSERT_TRUE(win);
    win->frame({}, 0.0);
    win->frame({}, 0.015);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("editor_no_logo", px, 720, 424);
    int lit = 0;
    for (std::uint32_t y = 14; y < 32; ++y)
        for (std::uint32_t x = 14; x < 100; ++x) lit += pixel_at(px, 720, x, y).r > 120;
    EXPECT_GT(lit, 40);
    EXPECT_EQ(pixel_at(px, 720, 200, 24), (Rgba{11, 10, 16, 255}));
}

TEST(Editor, TheEditorStateKnowsWhileAWindowIsOpen) {
    Instance inst;
    EXPECT_FALSE(inst.params->editor_state->is_open());
    {
        auto win = inst.open();
        ASSERT_TRUE(win);
        EXPECT_TRUE(inst.params->editor_state->is_open());
    }
    EXPECT_FALSE(inst.params->editor_state->is_open());
}

TEST(Editor, OpeningInstallsFontsThemeAndANewLogoEachTime) {
    Instance inst;
    std::uint64_t first_logo = 0;
    {
        auto win = inst.open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        gui::Context& gui = win->runner().gui();
        const auto& families = gui.fonts().definitions().families;
        EXPECT_EQ(families.at("mono-bold"), std::vector<std::string>{"jbm-bold"});
        EXPECT_EQ(families.at("title"), std::vector<std::string>{"space-grotesk"});
        EXPECT_FLOAT_EQ(gui.style().tooltip_width, 250.0f);
        ASSERT_TRUE(inst.ui().logo.has_value());
        EXPECT_EQ(inst.ui().logo->size(), (gui::Vec2{640, 199}));
        const auto* tex = gui.textures().find(inst.ui().logo->key());
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->name, "tessaloom-logo");
        EXPECT_EQ(tex->options.wrap, gui::TextureWrap::ClampToEdge);
        EXPECT_FALSE(tex->options.mipmaps);
        EXPECT_EQ(win->runner().painter()->texture_count(), 2u);
        first_logo = inst.ui().logo->key();
        inst.ui().scope_gain = 3.55f;
        inst.ui().in_trace[699] = 0.25f;
        inst.ui().wheel_remainder = -10.0f;
    }
    // The window and with it the texture are gone; the state is not.
    EXPECT_EQ(inst.ui().scope_gain, 3.55f);
    auto win = inst.open();
    ASSERT_TRUE(win);
    EXPECT_EQ(inst.ui().scope_gain, 3.55f);
    EXPECT_EQ(inst.ui().in_trace[699], 0.25f);
    win->frame({}, 0.0);
    ASSERT_TRUE(inst.ui().logo.has_value());
    EXPECT_NE(inst.ui().logo->key(), first_logo);
    EXPECT_EQ(win->runner().gui().textures().size(), 1u);
    EXPECT_EQ(win->runner().gui().fonts().definitions().families.count("mono-medium"), 1u);
    // The silent scope eased the gain on from where it was, not from a fresh 1.0.
    EXPECT_FLOAT_EQ(inst.ui().scope_gain, 5.7175f);
    EXPECT_EQ(inst.ui().wheel_remainder, -10.0f);
    EXPECT_EQ(inst.ui().in_trace.size(), TRACE_LEN);
}

TEST(Editor, TwoInstancesOpenAtOnceInAnyOrder) {
    Instance a, b;
    auto wa = a.open();
    auto wb = b.open();
    ASSERT_TRUE(wa && wb);
    for (int i = 0; i < 3; ++i) {
        wa->frame({}, i * 0.015);
        wb->frame({}, i * 0.015);
    }
    EXPECT_NE(a.ui().logo->key(), b.ui().logo->key());
    wa.reset();
    wb->frame({}, 1.0);
    EXPECT_EQ(pixel_at(wb->read_rgba(), 720, 5, 212), (Rgba{11, 10, 16, 255}));
    wa = a.open();
    ASSERT_TRUE(wa);
    wa->frame({}, 2.0);
    wb.reset();
    wa->frame({}, 2.1);
    EXPECT_EQ(pixel_at(wa->read_rgba(), 720, 5, 212), (Rgba{11, 10, 16, 255}));
}

// Every text the editor draws, in every state and in every tooltip, is in a
// size rasterised before the window's first frame: no frame draws text scaled
// from another size or in the toolkit's own face, so the first frame of a
// window is already the complete picture.
TEST(EditorFonts, EveryTextIsRasterisedBeforeTheFirstFrame) {
    const std::uint64_t unannounced = gui::FontAtlas::unannounced_sizes();
    struct Setup {
        const char* what;
        std::int32_t mode, drop;
        bool engaged, formant;
        float low_cut, fine;
    };
    const Setup setups[] = {{"defaults", 2, 0, true, false, 20.0f, 0.0f},
                            {"live, octave, bypassed, low cut and fine set", 1, 7, false, true, 90.0f, 12.0f},
                            {"studio, formant on", 0, 3, true, true, 250.0f, -50.0f}};
    // Controls with a tooltip: the logo, the fine box, the mix slider, the
    // formant row (locked in Live) and the low cut row.
    const gui::Vec2 tooltips[] = {{60, 24}, {360, 340}, {590, 140}, {600, 212}, {600, 248}};
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        Instance inst;
        inst.params->mode.set_value(static_cast<float>(s.mode));
        inst.params->drop.set_value(static_cast<float>(s.drop));
        inst.params->engaged.set_value(s.engaged ? 1.0f : 0.0f);
        inst.params->formant.set_value(s.formant ? 1.0f : 0.0f);
        inst.params->low_cut.set_value(s.low_cut);
        inst.params->fine.set_value(s.fine);
        auto win = inst.open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        const auto first = win->read_rgba();
        win->frame({}, 0.015);
        EXPECT_TRUE(first == win->read_rgba()) << "the first frame is the whole picture";
        double t = 0.03;
        for (const gui::Vec2 at : tooltips) {
            const fw::InputEvent move[] = {fw::InputEvent::moved(at.x, at.y)};
            win->frame(move, t);
            for (int i = 0; i < 45; ++i) win->frame({}, t += 0.015);
        }
    }
    EXPECT_EQ(gui::FontAtlas::unannounced_sizes(), unannounced);
}

// Making the plug-in rasterises nothing: hosts make plug-ins that never show
// their editor. The host's announcement of a window (gui.create) starts the
// rasterising on a thread of its own, once per process, of exactly what the
// windows install: once that is done, neither a window's making nor its
// first frames rasterise anything.
TEST(EditorFonts, AreRasterisedAheadOnceWhenTheHostCreatesTheEditorsGui) {
    if (gui::FontAtlas::rasterisations() != 0)
        GTEST_SKIP() << "needs a process that has rasterised nothing yet, as ctest gives each test";
    Instance first;
    Instance second;
    gui::FontAtlas::wait_for_background();
    EXPECT_EQ(gui::FontAtlas::rasterisations(), 0u) << "making the plug-in starts nothing";
    first.editor->prepare_to_open();
    gui::FontAtlas::wait_for_background();
    const std::uint64_t made = gui::FontAtlas::rasterisations();
    EXPECT_GT(made, 0u);
    second.editor->prepare_to_open();
    first.editor->prepare_to_open();
    gui::FontAtlas::wait_for_background();
    EXPECT_EQ(gui::FontAtlas::rasterisations(), made) << "one thread per process";
    for (Instance* inst : {&first, &second}) {
        auto win = inst->open();
        ASSERT_TRUE(win);
        win->frame({}, 0.0);
        win->frame({}, 0.015);
    }
    EXPECT_EQ(gui::FontAtlas::rasterisations(), made);
}

// Faces the thread that rasterises ahead was about to render; at the fifth
// (past the toolkit's own atlas, inside the editor's fonts) it is held until
// asked to stop.
std::atomic<int> g_faces_ahead{0};
std::atomic<bool> g_held{false};
constexpr int HELD_AT_FACE = 5;

void hold_mid_way(const std::atomic<bool>& stop) {
    if (g_faces_ahead.fetch_add(1) + 1 != HELD_AT_FACE) return;
    g_held.store(true);
    g_held.notify_all();
    stop.wait(false);
}

std::vector<std::uint8_t> first_frame(Instance& inst) {
    auto win = inst.open();
    if (!win) return {};
    win->frame({}, 0.0);
    return win->read_rgba();
}

// On a busy machine the thread that rasterises ahead may not get to run for
// seconds, and a window never waits for it. Held in the middle of the
// editor's fonts, it renders nothing more, yet a window opened meanwhile
// draws its whole picture from the first frame, every text in its own size
// and the logo: the picture of a process whose thread ran to its end.
TEST(EditorFonts, AWindowDrawsItsWholePictureWhileTheRasterisingAheadIsHeld) {
    if (gui::FontAtlas::rasterisations() != 0)
        GTEST_SKIP() << "needs a process that has rasterised nothing yet, as ctest gives each test";
    test::TempDir dir;
    const std::filesystem::path held_picture = dir.path() / "held.rgba";
    // In a child, so that the process opening the window for comparison has
    // its thread unheld and nothing rasterised.
    EXPECT_TRUE(test::passes_in_child([&] {
        gui::set_raster_checkpoint(hold_mid_way);
        Instance inst;
        inst.editor->prepare_to_open();
        g_held.wait(false);
        const std::uint64_t unannounced = gui::FontAtlas::unannounced_sizes();
        const std::vector<std::uint8_t> px = first_frame(inst);
        ASSERT_FALSE(px.empty());
        EXPECT_EQ(g_faces_ahead.load(), HELD_AT_FACE) << "the held thread rendered nothing more";
        EXPECT_EQ(gui::FontAtlas::unannounced_sizes(), unannounced);
        std::ofstream(held_picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size()));
        EXPECT_TRUE(gui::FontAtlas::stop_background(std::chrono::steady_clock::now() + std::chrono::seconds(20)));
    }));
    Instance inst;
    inst.editor->prepare_to_open();
    gui::FontAtlas::wait_for_background();
    const std::vector<std::uint8_t> reference = first_frame(inst);
    std::ifstream in(held_picture, std::ios::binary);
    const std::vector<std::uint8_t> held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(held.size(), reference.size());
    EXPECT_TRUE(held == reference);
}

TEST(EditorFonts, TheToolkitsMonospaceFamilyUsesJetBrainsMonoRegularFirst) {
    const gui::FontDefinitions d = editor_font_definitions();
    const auto& mono = d.families.at(gui::MONOSPACE_FAMILY);
    ASSERT_EQ(mono.size(), 2u);
    EXPECT_EQ(mono[0], "jbm-regular");
    EXPECT_EQ(mono[1], gui::BUILTIN_FONT_ID);
    EXPECT_EQ(d.families.at(gui::PROPORTIONAL_FAMILY), std::vector<std::string>{gui::BUILTIN_FONT_ID});
    for (const EditorFontEntry& e : EDITOR_FONTS)
        EXPECT_EQ(d.families.at(e.family), std::vector<std::string>{e.data_id});
}

TEST(EditorFonts, TheEmbeddedFontsAreTheAssetFilesUsedInPlace) {
    const std::pair<const char*, const char*> files[] = {{"jbm-regular", "JetBrainsMono-Regular.ttf"},
                                                         {"jbm-medium", "JetBrainsMono-Medium.ttf"},
                                                         {"jbm-bold", "JetBrainsMono-Bold.ttf"},
                                                         {"space-grotesk", "SpaceGrotesk-Bold.ttf"}};
    for (const auto& [id, file] : files) {
        SCOPED_TRACE(id);
        std::ifstream in(std::string(QB_ASSETS_DIR) + "/fonts/" + file, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const auto embedded = embedded_font(id);
        ASSERT_EQ(embedded.size(), bytes.size());
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), embedded.begin()));
        // The definitions point at the library's data, not at a copy.
        EXPECT_EQ(editor_font_definitions().font_data.at(id).ttf.data(), embedded.data());
    }
    EXPECT_TRUE(embedded_font("other").empty());
}

TEST(Logo, ADocumentWithoutHeightOrThatDoesNotReadGivesNoTexture) {
    gui::Context gui(gui::Vec2{720, 424});
    EXPECT_FALSE(load_logo(gui, rasterise_logo_image(R"(<svg viewBox="0 0 1600 0"><path d="M0 0 H10 V10Z"/></svg>)"))
                     .has_value());
    EXPECT_FALSE(load_logo(gui, rasterise_logo_image("not a document")).has_value());
    EXPECT_EQ(gui.textures().size(), 0u);
    const auto logo = load_logo(gui, rasterise_logo_image(embedded_logo_svg()));
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), (gui::Vec2{640, 199}));
    EXPECT_EQ(gui.textures().size(), 1u);
}

TEST(Theme, SetsTheTooltipLookAndNothingElse) {
    gui::Style s;
    const gui::Style before = s;
    apply_theme(s);
    EXPECT_EQ(s.dark, before.dark);
    EXPECT_FLOAT_EQ(s.tooltip_width, 250.0f);
    EXPECT_EQ(s.body.family, "mono");
    EXPECT_FLOAT_EQ(s.body.size, 9.5f);
    EXPECT_EQ(s.window_fill, gui::Colour::rgb(26, 25, 32));
    EXPECT_EQ(s.window_stroke.colour, gui::Colour::rgb(44, 41, 53));
    EXPECT_FLOAT_EQ(s.window_stroke.width, 1.0f);
    EXPECT_FLOAT_EQ(s.window_corner_radius, 8.0f);
    EXPECT_EQ(s.noninteractive_fg_stroke.colour, gui::Colour::rgb(215, 215, 215));
}

// A hovered control's tooltip in the editor's theme: light grey text on the
// window fill, outlined, no wider than 250 points of text.
TEST(Theme, TooltipsShowInTheEditorsLook) {
    struct Client final : window::WindowClient {
        UiState ui = UiState::create();
        void build(gui::Context& c) override { build_editor(c, ui); }
        void frame(gui::Context& c) override {
            c.layer_painter().rect_filled(gui::Rect{{0, 0}, c.screen_size()}, 0, gui::Colour::rgb(11, 10, 16));
            const auto r =
                c.interact(gui::Rect::from_corners(10, 10, 100, 100), gui::make_id("tip"), gui::Sense::Hover);
            c.show_tooltip(r,
                           "Drag, click a value or use the mouse wheel. A long text wraps inside the tooltip's width "
                           "so that it stays readable next to the control.");
        }
    };
    testsupport::use_surfaceless_egl();
    auto win = window::OffscreenWindow::open(720, 424, std::make_unique<Client>());
    ASSERT_TRUE(win);
    const fw::InputEvent at[] = {fw::InputEvent::moved(50, 50)};
    win->frame(at, 0.0);
    for (int i = 1; i <= 60; ++i) win->frame({}, i * 0.015);
    const auto px = win->read_rgba();
    testsupport::save_png_if_asked("editor_tooltip", px, 720, 424);
    int fill = 0, outline = 0, text = 0, brightest = 0, min_x = 720, max_x = 0;
    for (std::uint32_t y = 0; y < 424; ++y) {
        for (std::uint32_t x = 0; x < 720; ++x) {
            const Rgba c = pixel_at(px, 720, x, y);
            if (c == Rgba{26, 25, 32, 255}) {
                ++fill;
                min_x = std::min<int>(min_x, static_cast<int>(x));
                max_x = std::max<int>(max_x, static_cast<int>(x));
            }
            if (c == Rgba{44, 41, 53, 255}) ++outline;
            if (c.r >= 150) ++text;
            brightest = std::max(brightest, c.r);
        }
    }
    EXPECT_GT(fill, 5000);
    EXPECT_GT(outline, 100);
    EXPECT_GT(text, 50);
    EXPECT_GE(brightest, 190);  // thin stems of the 215 grey, and nothing brighter
    EXPECT_LE(brightest, 216);
    EXPECT_LE(max_x - min_x, 250 + 2 * 8 + 2);  // text width, padding and outline
    EXPECT_GT(max_x - min_x, 200);              // the long text did wrap at the width
}

}  // namespace
