// The one place that knows which kernels this processor can run.
#include "core/kernels/kernel_set.h"

#include <cstdlib>
#include <vector>

#include "core/kernels/instruction_sets.h"

namespace quarnel {

std::span<const KernelSet> AvailableKernelSets()
{
    // The list is built once, on the first call. plain is always present, and sse2 is present on
    // any x86 build. avx2 is added only when the processor reports it. ChosenKernelSet relies on
    // the fastest set being last.
    static const std::vector<KernelSet> sets = [] {
        std::vector<KernelSet> available{{"plain", PlainMaskKernel, {PlainTrackKernel}, PlainTrackSearch}};
#if QUARNEL_X86
        available.push_back({"sse2", Sse2MaskKernel, {Sse2TrackKernel}, Sse2TrackSearch});
        if (__builtin_cpu_supports("avx2"))
            available.push_back({"avx2", Avx2MaskKernel, {Avx2TrackKernel}, Avx2TrackSearch});
#endif
        return available;
    }();
    return sets;
}

// This returns nullptr for an unknown name and for a set this processor cannot run, such as "avx2"
// on a processor without it.
const KernelSet* FindKernelSet(std::string_view name)
{
    for (const KernelSet& set : AvailableKernelSets()) {
        if (set.name == name) return &set;
    }
    return nullptr;
}

const KernelSet& ChosenKernelSet()
{
    // The pointer refers to an element of the static vector, so it stays valid. The variable is
    // read once; an unknown name falls back to the last set, which is the fastest.
    static const KernelSet& chosen = []() -> const KernelSet& {
        const char* forced = std::getenv("QUARNEL_KERNEL");
        if (const KernelSet* set = forced ? FindKernelSet(forced) : nullptr) return *set;
        return AvailableKernelSets().back();
    }();
    return chosen;
}

}  // namespace quarnel
