#pragma once
// A stand-in for xdg-open, first on PATH for as long as the object lives,
// that writes its argument count and arguments, one a line, to a file.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/environment_guard.h"
#include "support/temp_dir.h"

namespace qb::testsupport {

class FakeHandler {
  public:
    FakeHandler() {
        const std::filesystem::path script = dir_.path() / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s\\n' \"$#\" > \"$QB_FAKE_OPEN_OUT.part\"\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$QB_FAKE_OPEN_OUT.part\"; done\n"
                                 "mv \"$QB_FAKE_OPEN_OUT.part\" \"$QB_FAKE_OPEN_OUT\"\n";
        ::chmod(script.c_str(), 0755);
        env_.set("PATH", dir_.path().string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"));
        env_.set("QB_FAKE_OPEN_OUT", out().string());
    }

    std::filesystem::path out() const { return dir_.path() / "args"; }
    std::filesystem::path marker() const { return dir_.path() / "ran"; }

    // What the handler was given, as soon as it has written it, or empty when
    // it has not run within a minute: starting a shell can take seconds on a
    // busy machine, and the bound only ends a test that has already failed.
    std::string wait_for_args() const {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!std::filesystem::exists(out()) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

  private:
    test::TempDir dir_;
    test::EnvironmentGuard env_;
};

}  // namespace qb::testsupport
