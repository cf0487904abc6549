// The kernels of each instruction set, as the chooser (kernel_set.cpp) and
// the files that compile them (kernels_*.cpp) know them. Nothing else calls
// them directly: searches take a KernelSet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kernels/byte_kernel.h"
#include "core/kernels/track_kernel.h"

#if defined(__x86_64__) || defined(__i386__)
#define QUARNEL_X86 1
#else
#define QUARNEL_X86 0
#endif

namespace quarnel {

// The plain loops: every processor.
void PlainMaskKernel(const ScanRule&, const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint64_t*);
void PlainTrackKernel(const TrackPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t,
                      std::uint64_t*, std::uint64_t*);
void PlainTrackSearch(const TrackSearchPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t,
                      std::uint64_t, std::uint64_t*, std::uint64_t*);

#if QUARNEL_X86
void Sse2MaskKernel(const ScanRule&, const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint64_t*);
void Sse2TrackKernel(const TrackPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t, std::uint64_t*,
                     std::uint64_t*);
void Sse2TrackSearch(const TrackSearchPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t,
                     std::uint64_t, std::uint64_t*, std::uint64_t*);
void Avx2MaskKernel(const ScanRule&, const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint64_t*);
void Avx2TrackKernel(const TrackPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t, std::uint64_t*,
                     std::uint64_t*);
void Avx2TrackSearch(const TrackSearchPlan&, const std::uint8_t* const*, std::uint64_t, std::size_t,
                     std::uint64_t, std::uint64_t*, std::uint64_t*);
#endif

}  // namespace quarnel
