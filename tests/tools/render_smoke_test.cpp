// Runs the render tool on a short generated WAV file, as a user would.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/run_tool.h"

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

// One shell word. Built by appending: GCC 12 at -O3 mistakes the inlined
// copies of a chain of string + for overlapping ones.
// Runs the tool and returns its exit status; its standard output and error
// go to out.
int run_tool(const std::vector<std::string>& args, std::string& out) {
    return qb::testsupport::run_tool(QB_RENDER_TOOL, args, out);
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

    // The input and output files followed by the given arguments.
    std::vector<std::string> with_files(std::vector<std::string> args) const {
        args.insert(args.begin(), {(dir / "in.wav").string(), (dir / "out.wav").string()});
        return args;
    }

    fs::path dir;
    Audio input;
};

TEST_F(RenderTool, BypassedRenderGivesBackTheInputExactlyAfterCompensation) {
    std::string out;
    ASSERT_EQ(run_tool(with_files({"--param", "engaged=Off", "--param", "mode=Live", "--block", "300"}), out), 0)
        << out;
    EXPECT_NE(out.find("latency: 75 samples"), std::string::npos) << out;
    EXPECT_NE(out.find("process CPU time:"), std::string::npos) << out;
    const Audio result = read_wav(dir / "out.wav");
    EXPECT_EQ(result.rate, 48000);
    EXPECT_EQ(result.channels, 2);
    ASSERT_EQ(result.samples.size(), input.samples.size());
    EXPECT_EQ(result.samples, input.samples);
}

// The bytes of a string literal, NULs included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// The header a float WAV reader expects: a format chunk of 18 bytes whose
// extension size is 0, then a fact chunk with the frames per channel; the
// samples, bypassed, follow as they went in.
TEST_F(RenderTool, WritesTheFloatWavHeaderWithTheFormatExtensionAndAFactChunk) {
    Audio mono{44100, 1, {}};
    for (int i = 0; i < 1001; ++i) mono.samples.push_back(0.5f * std::sin(0.03f * static_cast<float>(i)));
    write_wav(dir / "mono.wav", mono);
    const struct {
        const char* name;
        fs::path input;
        const Audio& audio;
        std::string header;
        // clang-format off
    } cases[] = {
        {"stereo, 48 kHz, 24000 frames", dir / "in.wav", input,
         bytes("RIFF" "\x32\xEE\x02\x00" "WAVE"
               "fmt " "\x12\x00\x00\x00" "\x03\x00" "\x02\x00" "\x80\xBB\x00\x00" "\x00\xDC\x05\x00"
                      "\x08\x00" "\x20\x00" "\x00\x00"
               "fact" "\x04\x00\x00\x00" "\xC0\x5D\x00\x00"
               "data" "\x00\xEE\x02\x00")},
        {"mono, 44.1 kHz, 1001 frames", dir / "mono.wav", mono,
         bytes("RIFF" "\xD6\x0F\x00\x00" "WAVE"
               "fmt " "\x12\x00\x00\x00" "\x03\x00" "\x01\x00" "\x44\xAC\x00\x00" "\x10\xB1\x02\x00"
                      "\x04\x00" "\x20\x00" "\x00\x00"
               "fact" "\x04\x00\x00\x00" "\xE9\x03\x00\x00"
               "data" "\xA4\x0F\x00\x00")},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        const std::vector<std::string> args = {
            c.input.string(), (dir / "out.wav").string(), "--param", "engaged=Off", "--param", "mode=Live"};
        ASSERT_EQ(run_tool(args, out), 0) << out;
        std::ifstream file(dir / "out.wav", std::ios::binary);
        const std::string written(std::istreambuf_iterator<char>(file), {});
        ASSERT_EQ(written.size(), c.header.size() + c.audio.samples.size() * sizeof(float));
        EXPECT_EQ(written.substr(0, c.header.size()), c.header);
        std::vector<float> samples(c.audio.samples.size());
        std::memcpy(samples.data(), written.data() + c.header.size(), samples.size() * sizeof(float));
        EXPECT_EQ(samples, c.audio.samples);
    }
}

TEST_F(RenderTool, EngagedRenderInHqIsFiniteAndAsLongAsTheInput) {
    std::string out;
    ASSERT_EQ(run_tool(with_files({"--param", "mode=HQ", "--param", "drop=OCT"}), out), 0) << out;
    EXPECT_NE(out.find("latency: 8192 samples"), std::string::npos) << out;
    const Audio result = read_wav(dir / "out.wav");
    ASSERT_EQ(result.samples.size(), input.samples.size());
    for (float s : result.samples) ASSERT_TRUE(std::isfinite(s));
}

TEST_F(RenderTool, RefusesAnUnknownParameterAndBadArguments) {
    std::string out;
    EXPECT_NE(run_tool(with_files({"--param", "gain=3"}), out), 0);
    EXPECT_NE(run_tool(with_files({"--block", "0"}), out), 0);
    EXPECT_NE(run_tool({(dir / "missing.wav").string(), (dir / "out.wav").string()}, out), 0);
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

// Each accepted setting is echoed with the text the plug-in shows for it.
TEST_F(RenderTool, AppliesWhatThePluginReadsAndSaysWhatItApplied) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    } cases[] = {
        {{"--param", "drop=-5 (B)"}, {"drop = -5 (B)"}},
        {{"--param", "drop=OCT", "--param", "mode=Studio"}, {"drop = OCT", "mode = Studio"}},
        {{"--param", "engaged=OFF", "--param", "formant= true "}, {"engaged = Off", "formant = On"}},
        {{"--param", "mix=50", "--param", "fine=-7 ct", "--param", "low_cut=120hz"},
         {"mix = 50%", "fine = -7 ct", "low_cut = 120 Hz"}},
        // Beyond a range the plug-in holds the value at its end, and says so.
        {{"--param", "mix=150%", "--param", "low_cut=off"}, {"mix = 100%", "low_cut = Off"}},
        // The host's scale, spelt out: the index of a choice, 0..1 otherwise.
        {{"--raw", "drop=4", "--raw", "mix=0.25", "--raw", "engaged=0"},
         {"drop = -5 (B)", "mix = 25%", "engaged = Off"}},
        // The last setting of a parameter wins and is reported once.
        {{"--param", "input=Left", "--param", "input=L+R"}, {"input = L+R"}},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(run_tool(with_files(c.args), out), 0) << c.args[1] << "\n" << out;
        for (const std::string& line : c.lines) EXPECT_NE(out.find(line + "\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("input = Left"), std::string::npos) << out;
    }
}

// A refused value names the parameter and what it takes, and no render (nor
// an earlier output file) is touched.
TEST_F(RenderTool, RefusesWhatThePluginDoesNotTakeWithTheAcceptedTexts) {
    const struct {
        std::vector<std::string> args;
        std::string message;
        // clang-format off
    } cases[] = {
        {{"--param", "drop=-5"},
         R"q(drop: "-5" is not a value it takes; it takes one of "-1 (Eb)" "-2 (D)" "-3 (Db)" "-4 (C)" )q"
         R"q("-5 (B)" "-6 (Bb)" "-7 (A)" "OCT")q"},
        {{"--param", "drop=7"}, R"q(drop: "7" is not a value it takes)q"},
        {{"--param", "mode=hq"}, R"q(mode: "hq" is not a value it takes; it takes one of "Studio" "Live" "Classic" "HQ")q"},
        {{"--param", "mix=half"}, R"q(mix: "half" is not a value it takes; it takes "0%" to "100%")q"},
        {{"--param", "fine=7 CT"}, R"q(fine: "7 CT" is not a value it takes; it takes "-50 ct" to "+50 ct")q"},
        {{"--param", "low_cut=Hz"}, R"q(low_cut: "Hz" is not a value it takes; it takes "Off" to "250 Hz")q"},
        // A switch reads any other text as off; the tool does not let that pass.
        {{"--param", "engaged=yes"}, R"q(engaged: "yes" is not a value it takes; it takes "On" or "Off")q"},
        {{"--raw", "mix=2"}, "mix: 2 is not a raw value it takes; raw values run from 0 to 1"},
        {{"--raw", "drop=1.5"}, "drop: 1.5 is not a raw value it takes; raw values run in whole steps from 0 to 7"},
        {{"--raw", "mode=Studio"}, R"q(mode: "Studio" is not a number)q"},
        {{"--param", "gain=3"}, "no parameter 'gain'; the parameters are: drop mode engaged mix formant input fine low_cut"},
    };
    // clang-format on
    {
        std::ofstream earlier(dir / "out.wav");
        earlier << "earlier render";
    }
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(run_tool(with_files(c.args), out), 2) << c.args[1] << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("latency:"), std::string::npos) << out;
    }
    std::ifstream earlier(dir / "out.wav");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier render");
}

TEST_F(RenderTool, HelpListsEveryParameterWithItsTextsAndDefault) {
    std::string out;
    ASSERT_EQ(run_tool({"--help"}, out), 0) << out;
    // clang-format off
    for (const char* line : {
             R"q(drop     one of "-1 (Eb)" "-2 (D)" "-3 (Db)" "-4 (C)" "-5 (B)" "-6 (Bb)" "-7 (A)" "OCT"; default "-1 (Eb)")q",
             R"q(mode     one of "Studio" "Live" "Classic" "HQ"; default "Classic")q",
             R"q(engaged  "On" or "Off" (any case; "true" and "false" too); default "On")q",
             R"q(mix      "0%" to "100%"; default "100%")q",
             R"q(formant  "On" or "Off" (any case; "true" and "false" too); default "Off")q",
             R"q(input    one of "Stereo" "Left" "Right" "L+R"; default "Stereo")q",
             R"q(fine     "-50 ct" to "+50 ct"; default "+0 ct")q",
             R"q(low_cut  "Off" to "250 Hz"; default "Off")q",
             "--raw id=value",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;

    // Options are read whole before anything runs: help wins over files.
    std::string with_files_out;
    EXPECT_EQ(run_tool(with_files({"--help"}), with_files_out), 0);
    EXPECT_EQ(with_files_out, out);
    EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

TEST_F(RenderTool, AnUnwritableOutputFailsBeforeAnyWork) {
    fs::create_directories(dir / "folder");
    for (const fs::path& output : {dir / "no-such-folder" / "out.wav", dir / "folder"}) {
        std::string out;
        // The input is missing too: the output is checked first.
        EXPECT_EQ(run_tool({(dir / "missing.wav").string(), output.string(), "--param", "mode=HQ"}, out), 1);
        EXPECT_NE(out.find(std::string("cannot write ").append(output.string())), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot read"), std::string::npos) << out;
        EXPECT_EQ(out.find("mode = HQ"), std::string::npos) << out;
    }
    // clang-format on
    EXPECT_FALSE(fs::exists(dir / "no-such-folder"));
}

}  // namespace
