/*
 * Saves each variable's earlier value, or its absence, before every set or unset, and puts them
 * all back when the guard goes.
 */
#pragma once
#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qb::test {

// Sets and clears environment variables for one test and puts back what was
// there before.
class EnvironmentGuard {
  public:
    EnvironmentGuard() = default;
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    ~EnvironmentGuard() {
        // Newest record first, so a name changed twice ends with its oldest record: absent, set to
        // 1, then to 2 saves absent and 1, and restoring 1 then absent leaves it unset.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
            it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
    }

    void set(const char* name, const std::string& value) {
        remember(name);
        ::setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        ::unsetenv(name);
    }

  private:
    void remember(const char* name) {
        const char* value = ::getenv(name);
        // An absent variable is saved as nullopt, which the destructor answers with unsetenv
        // rather than an empty value.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace qb::test
