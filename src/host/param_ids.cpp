/*
 * Fills the lookup tables from the parameter set's list and answers lookups by CLAP id or by text
 * id. A text id is resolved in two steps: first to its CLAP id, then to the parameter.
 */
#include "host/param_ids.h"

#include "host/clap_param_id.h"

namespace qb {

void ParamIds::build(const std::vector<fw::ParamEntry>& entries) {
    for (const fw::ParamEntry& entry : entries) {
        const std::uint32_t id = clap_param_id(entry.id);
        const ParamHandle handle{entry.param, entry.param->kind()};
        clap_ids.push_back(id);
        // emplace keeps the first entry for a key, so when two text ids give the same CLAP id the
        // maps keep only the first one, while clap_ids lists the id twice.
        param_by_clap_id.emplace(id, handle);
        text_id_by_clap_id.emplace(id, entry.id);
        group_by_clap_id.emplace(id, entry.group);
        clap_id_by_text_id.emplace(entry.id, id);
        clap_id_by_handle.emplace(handle, id);
    }
}

fw::Param* ParamIds::find(std::uint32_t clap_id) const {
    const auto it = param_by_clap_id.find(clap_id);
    return it == param_by_clap_id.end() ? nullptr : it->second.param;
}

fw::Param* ParamIds::find(const std::string& text_id) const {
    const auto it = clap_id_by_text_id.find(text_id);
    return it == clap_id_by_text_id.end() ? nullptr : find(it->second);
}

}  // namespace qb
