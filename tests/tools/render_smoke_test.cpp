// Runs the render tool on a short generated WAV file, as a user would.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Audio {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
};

void write_wav(const fs::path& path, const Audio& a) {
    SF_INFO info{};
    info.samplerate = a.rate;
    info.channels = a.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, a.samples.data(), static_cast<sf_count_t>(a.samples.size() / a.channels));
    sf_close(f);
}

Audio read_wav(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    Audio a;
    if (!f) return a;
    a.rate = info.samplerate;
    a.channels = info.channels;
    a.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(f, a.samples.data(), info.frames);
    sf_close(f);
    return a;
}

// Runs the tool and returns its exit status and standard output.
int run_tool(const std::string& args, std::string& out) {
    const std::string cmd = std::string("'") + QB_RENDER_TOOL + "' " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    return pclose(p);
}

class RenderTool : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qb-render-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        input.rate = 48000;
        input.channels = 2;
        for (int i = 0; i < 24000; ++i) {
            const float t = static_cast<float>(i) / 48000.0f;
            input.samples.push_back(0.5f * std::sin(2.0f * 3.14159265f * 196.0f * t));
            input.samples.push_back(0.25f * std::sin(2.0f * 3.14159265f * 247.0f * t));
        }
        write_wav(dir / "in.wav", input);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    Audio input;
};

TEST_F(RenderTool, BypassedRenderGivesBackTheInputExactlyAfterCompensation) {
    std::string out;
    const std::string args = "'" + (dir / "in.wav").string() + "' '" + (dir / "out.wav").string() +
                             "' --param engaged=Off --param mode=Live --block 300";
    ASSERT_EQ(run_tool(args, out), 0) << out;
    EXPECT_NE(out.find("latency: 75 samples"), std::string::npos) << out;
    EXPECT_NE(out.find("process CPU time:"), std::string::npos) << out;
    const Audio result = read_wav(dir / "out.wav");
    EXPECT_EQ(result.rate, 48000);
    EXPECT_EQ(result.channels, 2);
    ASSERT_EQ(result.samples.size(), input.samples.size());
    EXPECT_EQ(result.samples, input.samples);
}

TEST_F(RenderTool, EngagedRenderInHqIsFiniteAndAsLongAsTheInput) {
    std::string out;
    const std::string args =
        "'" + (dir / "in.wav").string() + "' '" + (dir / "out.wav").string() + "' --param mode=HQ --param drop=OCT";
    ASSERT_EQ(run_tool(args, out), 0) << out;
    EXPECT_NE(out.find("latency: 8192 samples"), std::string::npos) << out;
    const Audio result = read_wav(dir / "out.wav");
    ASSERT_EQ(result.samples.size(), input.samples.size());
    for (float s : result.samples) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(RenderTool, RefusesAnUnknownParameterAndBadArguments) {
    std::string out;
    const std::string files = "'" + (dir / "in.wav").string() + "' '" + (dir / "out.wav").string() + "'";
    EXPECT_NE(run_tool(files + " --param gain=3", out), 0);
    EXPECT_NE(run_tool(files + " --block 0", out), 0);
    EXPECT_NE(run_tool("'" + (dir / "missing.wav").string() + "' '" + (dir / "out.wav").string() + "'", out), 0);
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

}  // namespace
