// The kernels a search runs, one set per instruction set: the byte searches'
// kernel and the tracking kernel of the same set, chosen together once per
// process for this processor.
#pragma once

#include <span>
#include <string_view>

#include "core/kernels/byte_kernel.h"
#include "core/kernels/track_kernel.h"

namespace quarnel {

struct KernelSet {
    std::string_view name;          // "plain", "sse2" or "avx2"
    MaskKernel bytes;               // the five byte searches
    TrackKernel track;              // tracking, one plan
    TrackSearchKernel trackSearch;  // tracking, a whole search
};

// Every set this processor can run, the plain loops first and the fastest last.
[[nodiscard]] std::span<const KernelSet> AvailableKernelSets();
// The set `name` names among them, if any.
[[nodiscard]] const KernelSet* FindKernelSet(std::string_view name);
// The set searches use: the one the environment variable QUARNEL_KERNEL names
// ("plain", "sse2" or "avx2"; for bug reports and benchmarks) when this
// processor can run it, else the fastest. Chosen once per process.
[[nodiscard]] const KernelSet& ChosenKernelSet();

}  // namespace quarnel
