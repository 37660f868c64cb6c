#pragma once
// What the host glue hands the plug-in record: the audio configuration, the
// settings of the last activation and the per-call contexts.
#include <cstdint>
#include <optional>

namespace qb {

// One audio configuration: channel counts of the main input and output port.
// A count of 0 means the port is absent.
struct AudioLayout {
    std::uint32_t main_input_channels = 2;
    std::uint32_t main_output_channels = 2;
    bool operator==(const AudioLayout&) const = default;
};

// The sample rates the plug-in accepts at activation.
//
// Below 8 kHz the fixed-frequency filters stop being filters: the detector's
// 2 kHz high-pass reaches Nyquist at 4 kHz and its state diverges (attacks go
// unnoticed), and the low cut's 250 Hz top does the same at 500 Hz (NaN
// audio). At 8 kHz every section is a sound design with room to spare (pole
// radius in brackets): the detector's high-pass sits at half Nyquist (0.41),
// the splice search runs undecimated behind its 3.2 kHz anti-alias low-pass
// (0.64), the 1 kHz crossover (0.58), the low cut at 250 Hz (0.87); the
// vocoder has a 2048-point FFT and no fixed-frequency filter but its
// detector's. 8 kHz, the telephone rate, is also the lowest a host offers in
// practice.
//
// Above 768 kHz no interface runs, and the engines' buffers would be sized
// from a figure no host means.
inline constexpr double MIN_SAMPLE_RATE = 8000.0;
inline constexpr double MAX_SAMPLE_RATE = 768000.0;

enum class ProcessMode : std::uint8_t { Realtime = 0, Buffered = 1, Offline = 2 };

// What the last successful activation fixed. Kept after deactivation: its
// presence means the plug-in has been activated at least once.
struct StreamConfig {
    float sample_rate = 48000.0f;
    std::uint32_t min_block_size = 1;
    std::uint32_t max_block_size = 4096;
    ProcessMode process_mode = ProcessMode::Realtime;
    bool operator==(const StreamConfig&) const = default;
};

// Handed to initialize, which reports the latency of the current mode here.
struct SetupContext {
    std::optional<std::uint32_t> latency;
};

enum class ProcessStatus : std::uint8_t { Error = 0, Normal = 1, Tail = 2, KeepAlive = 3 };

// Where the audio path reports the latency of the engine it has just switched
// to. The host glue's latency reporter stores it and tells the host of a
// change; it is called on the audio thread, so it must not block or allocate.
struct LatencySink {
    virtual void report_latency(std::uint32_t samples) noexcept = 0;

  protected:
    ~LatencySink() = default;
};

// What process gets for one sub-block besides the audio.
struct BlockContext {
    LatencySink* wrapper = nullptr;   // the instance's latency reporter; may be null in engine-level tests
    const void* transport = nullptr;  // the host's transport record; not read by the audio path
};

}  // namespace qb
