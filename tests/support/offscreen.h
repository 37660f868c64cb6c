#pragma once
// Helpers for tests that render frames offscreen: Mesa's surfaceless EGL
// platform (no X server needed), pixel probes, and PNG files of what a test
// rendered when QB_TEST_PNG_DIR names a folder, so a person can look.
#include <stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace qb::testsupport {

// Must run before the first EGL call of the process. Mesa's software
// rasteriser then draws on the calling thread: its own worker threads meet
// through locks inside the driver, which ThreadSanitizer cannot follow (the
// driver is not instrumented) and reports as races under load. A 720 x 424
// frame draws as fast on one thread. Nor does the driver keep a shader
// cache (see the tests' CMake function; set here too for a test program run
// by hand).
inline void use_surfaceless_egl() {
    setenv("EGL_PLATFORM", "surfaceless", 1);
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
}

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

inline Rgba pixel_at(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    const std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
}

inline void save_png_if_asked(const std::string& name, const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                              std::uint32_t height) {
    const char* dir = std::getenv("QB_TEST_PNG_DIR");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 4, rgba.data(),
                   static_cast<int>(width * 4));
}

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

}  // namespace qb::testsupport
