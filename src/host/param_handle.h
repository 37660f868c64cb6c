#pragma once
// A reference to one parameter of the set, with its kind: the key by which
// the host glue finds a parameter's CLAP id and the other way round.
#include <cstddef>
#include <functional>

#include "platform/framework/param.h"

namespace qb {

struct ParamHandle {
    fw::Param* param = nullptr;
    fw::ParamKind kind = fw::ParamKind::Float;

    bool operator==(const ParamHandle& other) const { return param == other.param; }
};

struct ParamHandleHash {
    std::size_t operator()(const ParamHandle& handle) const noexcept { return std::hash<fw::Param*>{}(handle.param); }
};

}  // namespace qb
