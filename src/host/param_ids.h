#pragma once
// The eight parameters as the host addresses them: their CLAP ids in the
// set's order and the lookups between CLAP ids, text ids, group paths and
// parameter objects. Built once when the instance is created and only read
// afterwards, so any thread may use it without a lock.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/param_handle.h"
#include "platform/framework/param.h"

namespace qb {

struct ParamIds {
    std::vector<std::uint32_t> clap_ids;
    std::unordered_map<std::uint32_t, ParamHandle> param_by_clap_id;
    std::unordered_map<std::uint32_t, std::string> text_id_by_clap_id;
    std::unordered_map<std::uint32_t, std::string> group_by_clap_id;
    std::unordered_map<std::string, std::uint32_t> clap_id_by_text_id;
    std::unordered_map<ParamHandle, std::uint32_t, ParamHandleHash> clap_id_by_handle;
    // No parameter takes polyphonic modulation, so this stays empty.
    std::unordered_map<std::uint32_t, std::uint32_t> poly_mod_id_by_clap_id;

    // Every lookup for the parameter set's list, its order kept in clap_ids.
    void build(const std::vector<fw::ParamEntry>& entries);

    // The parameter with this CLAP id or text id; null for one that names none.
    fw::Param* find(std::uint32_t clap_id) const;
    fw::Param* find(const std::string& text_id) const;
};

}  // namespace qb
