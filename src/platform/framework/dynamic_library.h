#pragma once
// A system library opened at run time rather than linked, for the few that
// only the editor or the update check needs: a host that scans plug-ins maps
// every library a plug-in links into its own process. Once opened, a library
// stays loaded for the rest of the process, so nothing that still points into
// it (a function pointer kept, a thread it started) can outlive it.
#include <initializer_list>
#include <string>
#include <string_view>

namespace qb::fw {

class DynamicLibrary {
  public:
    // Opens the library by its file name. On failure one line goes to the log
    // ("<area>: cannot load <name> (<reason>); <consequence>").
    DynamicLibrary(const char* soname, std::string_view area, std::string_view consequence) noexcept;
    // Opens the first of several names that opens, where any of them serves;
    // when none does, one line names each with its reason.
    DynamicLibrary(std::initializer_list<const char*> sonames, std::string_view area,
                   std::string_view consequence) noexcept;

    // Sets the slot to the symbol's address, or to null; the first missing
    // symbol is logged as the library's failure.
    template <typename Slot>
    void resolve(Slot& slot, const char* symbol) noexcept {
        slot = reinterpret_cast<Slot>(address_of(symbol));
    }

    // Opened, and every symbol asked for was there.
    bool complete() const noexcept { return handle_ != nullptr && complete_; }

  private:
    void* address_of(const char* symbol) noexcept;
    void report(const std::string& what) noexcept;

    std::string soname_;
    std::string area_;
    std::string consequence_;
    void* handle_ = nullptr;
    bool complete_ = true;
};

}  // namespace qb::fw
