#pragma once
// In-memory CLAP byte streams for state tests. Each call moves at most `step`
// bytes, as the streams of some hosts do, so the plug-in's handling of short
// reads and writes is exercised.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clap/clap_core.h"

namespace qb::testhost {

struct MemoryOut {
    clap_ostream_t stream{this, &MemoryOut::write};
    std::vector<std::uint8_t> bytes;
    std::uint64_t step = UINT64_MAX;
    int calls_until_error = -1;  // -1: never fails

    explicit MemoryOut(std::uint64_t s = UINT64_MAX) : step(s) {}
    MemoryOut(const MemoryOut&) = delete;
    MemoryOut& operator=(const MemoryOut&) = delete;

    static int64_t CLAP_ABI write(const clap_ostream_t* s, const void* buffer, uint64_t size) {
        auto* self = static_cast<MemoryOut*>(s->ctx);
        if (self->calls_until_error == 0) return -1;
        if (self->calls_until_error > 0) --self->calls_until_error;
        const uint64_t n = std::min(size, self->step);
        const auto* p = static_cast<const std::uint8_t*>(buffer);
        self->bytes.insert(self->bytes.end(), p, p + n);
        return static_cast<int64_t>(n);
    }
};

struct MemoryIn {
    clap_istream_t stream{this, &MemoryIn::read};
    std::vector<std::uint8_t> bytes;
    std::size_t pos = 0;
    std::uint64_t step = UINT64_MAX;
    std::uint64_t largest_request = 0;

    explicit MemoryIn(std::vector<std::uint8_t> b, std::uint64_t s = UINT64_MAX) : bytes(std::move(b)), step(s) {}
    MemoryIn(const MemoryIn&) = delete;
    MemoryIn& operator=(const MemoryIn&) = delete;

    static int64_t CLAP_ABI read(const clap_istream_t* s, void* buffer, uint64_t size) {
        auto* self = static_cast<MemoryIn*>(s->ctx);
        self->largest_request = std::max(self->largest_request, size);
        const uint64_t n = std::min({size, self->step, static_cast<uint64_t>(self->bytes.size() - self->pos)});
        std::memcpy(buffer, self->bytes.data() + self->pos, n);
        self->pos += n;
        return static_cast<int64_t>(n);
    }
};

// The little-endian length prefix (by default the text's own length) and the text.
inline std::vector<std::uint8_t> framed(const std::string& json, std::uint64_t length) {
    // Sized once and copied into: GCC 12 at -O3 takes an insert behind an
    // eight-byte vector for an out-of-bounds copy.
    std::vector<std::uint8_t> out(8 + json.size());
    for (std::size_t i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::copy(json.begin(), json.end(), out.begin() + 8);
    return out;
}
inline std::vector<std::uint8_t> framed(const std::string& json) { return framed(json, json.size()); }

inline const std::string DEFAULT_STATE_JSON =
    R"({"version":"1.0.2","params":{"drop":{"i32":0},"engaged":{"bool":true},"fine":{"f32":0.0},)"
    R"("formant":{"bool":false},"input":{"i32":0},"low_cut":{"f32":20.0},"mix":{"f32":1.0},"mode":{"i32":2}},)"
    R"("fields":{"editor-state-v9":"{\"size\":[720,424]}"}})";

}  // namespace qb::testhost
