// Runs the snapshot tool as a user would, without any X display.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/offline_update_check.h"
#include "support/run_tool.h"

namespace {

namespace fs = std::filesystem;

int run_tool(const std::vector<std::string>& args, std::string& out) {
    // No display: the tool must not need one. The editor's update check
    // answers from a fresh cache instead of the network.
    const std::string env = "env -u DISPLAY XDG_CONFIG_HOME='" + qb::testsupport::offline_settings_home() + "' ";
    return qb::testsupport::run_tool(QB_SNAPSHOT_TOOL, args, out, env);
}

TEST(SnapshotTool, WritesTheEditorsFrameAsAPng) {
    const fs::path png = fs::path(::testing::TempDir()) / "qb_snapshot.png";
    fs::remove(png);
    std::string out;
    ASSERT_EQ(run_tool({png.string(), "--param", "mode=HQ", "--frames", "2"}, out), 0) << out;
    EXPECT_NE(out.find("mode = HQ"), std::string::npos) << out;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, 424);
    const unsigned char* margin = px + (212 * 720 + 5) * 4;
    EXPECT_EQ(margin[0], 11);
    EXPECT_EQ(margin[1], 10);
    EXPECT_EQ(margin[2], 16);
    // The mode set on the command line is the one the mode list marks: the
    // HQ row's bar in its violet.
    const unsigned char* bar = px + (337 * 720 + 37) * 4;
    EXPECT_NEAR(bar[0], 168, 1);
    EXPECT_NEAR(bar[1], 140, 1);
    EXPECT_NEAR(bar[2], 255, 1);
    stbi_image_free(px);
}

// The picture of the editor once the maker lists a newer version: the
// update button in the bottom-right corner where the version stood.
TEST(SnapshotTool, ShowsTheUpdateButtonForAListedNewerVersion) {
    const fs::path png = fs::path(::testing::TempDir()) / "qb_snapshot_update.png";
    fs::remove(png);
    std::string out;
    ASSERT_EQ(run_tool({png.string(), "--update-listed", "1.1.0"}, out), 0) << out;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 4);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 720);
    // The pill's faint amber tint, and its outline, over the background.
    const unsigned char* fill = px + (395 * 720 + 656) * 4;
    EXPECT_NEAR(fill[0], 25, 1);
    EXPECT_NEAR(fill[1], 20, 1);
    EXPECT_NEAR(fill[2], 19, 1);
    const unsigned char* outline = px + (392 * 720 + 656) * 4;
    EXPECT_GT(outline[0], 170);
    EXPECT_LT(outline[2], 80);
    stbi_image_free(px);
}

TEST(SnapshotTool, RefusesWhatItDoesNotTake) {
    const fs::path png = fs::path(::testing::TempDir()) / "qb_snapshot_refused.png";
    std::string out;
    EXPECT_EQ(run_tool({png.string(), "--param", "gain=3"}, out), 2);
    EXPECT_EQ(run_tool({png.string(), "--frames", "0"}, out), 2);
    EXPECT_EQ(run_tool({}, out), 2);
    EXPECT_EQ(run_tool({png.string(), "--update-listed", "1.0.2"}, out), 2) << "not newer: nothing to show";
    EXPECT_EQ(run_tool({png.string(), "--update-listed"}, out), 2);
    EXPECT_NE(run_tool({(fs::path("/no/such/folder") / "x.png").string()}, out), 0);
    EXPECT_FALSE(fs::exists(png));
}

}  // namespace
