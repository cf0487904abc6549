// Checking a patch plan against its file.
#include "core/edit/patch_plan.h"

#include <algorithm>

namespace quarnel {

PlanCheck CheckPlan(const PatchPlan& plan, std::uint64_t fileSize)
{
    const std::vector<ByteWrite>& writes = plan.writes;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const std::uint64_t size = writes[i].bytes.size();
        // Written so that offset + size cannot wrap past 2^64.
        if (size > fileSize || writes[i].offset > fileSize - size) return {PlanFault::PastTheEnd, i, 0};
    }
    // In offset order an overlap shows between neighbours: a write that
    // reaches into a later one reaches into the one right after it.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (!writes[i].bytes.empty()) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return writes[a].offset < writes[b].offset; });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const ByteWrite& before = writes[order[k - 1]];
        if (before.offset + before.bytes.size() > writes[order[k]].offset) {
            return {PlanFault::Overlap, std::min(order[k - 1], order[k]), std::max(order[k - 1], order[k])};
        }
    }
    return {};
}

}  // namespace quarnel
