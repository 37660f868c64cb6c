#pragma once
// Opening the plug-in's editor starts its update check, which would ask the
// maker's web site. A fresh cache in a private settings folder makes the
// check take its answer from there, so tests that open the editor of the
// built plug-in stay off the network.
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace qb::testsupport {

// The settings folder (what XDG_CONFIG_HOME names) holding a cache written
// now; made once per test program.
inline const std::string& offline_settings_home() {
    static const std::string home = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "qb-settings-XXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        if (!made) return std::string();
        const fs::path folder = fs::path(made) / "Tessaloom" / "Quillbend";
        fs::create_directories(folder);
        std::ofstream(folder / "update-check.json") << "{\"checked\":" << std::time(nullptr) << "}";
        return std::string(made);
    }();
    return home;
}

// Points this process's settings folder there; before the first editor opens.
inline void keep_update_check_offline() { setenv("XDG_CONFIG_HOME", offline_settings_home().c_str(), 1); }

}  // namespace qb::testsupport
