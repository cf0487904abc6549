// Checksums over a file's bytes as a patch leaves them: worked out over the
// source with the plan's writes put over it, to tell whether a file holds
// them, and appended to the plan as writes of their own, one after another,
// so that a checksum whose range holds another's field sees its new value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include "core/base/search_progress.h"
#include "core/checksum/checksum_rule.h"
#include "core/edit/patch_plan.h"
#include "core/edit/patch_save.h"
#include "core/edit/patch_source.h"
#include "core/edit/probe.h"

namespace quarnel {

// Tells a hook the work of one step as part of a larger whole: `before` +
// the step's done, of `total`.
class ShareOfProgress final : public SearchProgress {
public:
    ShareOfProgress(SearchProgress* hook, std::uint64_t before, std::uint64_t total)
        : m_hook(hook), m_before(before), m_total(total)
    {}
    [[nodiscard]] bool Continue(const SearchProgressInfo& progress) override
    {
        return !m_hook || m_hook->Continue({m_before + progress.done, m_total, progress.lines});
    }

private:
    SearchProgress* m_hook;
    std::uint64_t m_before;
    std::uint64_t m_total;
};

// Why rules cannot be written together into a file of `size` bytes, in one
// line of English naming them by their index in `rules`; empty when they
// can: each fits the file, no two fields share a byte, no field shares a
// byte with a write of `plan`, and no rule's range holds the field of a rule
// given after it (that one would change the checksum worked out before it).
[[nodiscard]] std::string ChecksumPlanProblem(std::span<const ChecksumRule> rules, const PatchPlan& plan,
                                              std::uint64_t size);

// The order in which `rules` can be worked out, each after every rule whose
// field its range holds (their order kept where it does not matter); empty
// when they hold each other's fields in a circle.
[[nodiscard]] std::vector<ChecksumRule> OrderChecksums(std::span<const ChecksumRule> rules,
                                                       std::uint64_t size);

// The checksum `rule` gives over the bytes of `source` with `plan`'s writes
// over them, read a MiB at a time; `progress` is told the bytes read. The
// rule must fit source.Size(). SearchError::EndedEarly when the file ended
// early, the read's error, or operation_canceled when the hook said stop.
[[nodiscard]] std::error_code WorkOutChecksum(const PatchSource& source, const PatchPlan& plan,
                                              const ChecksumRule& rule, std::uint32_t& value,
                                              SearchProgress* progress = nullptr);

// Appends to `plan` each rule's field with its checksum worked out over the
// plan as it stands then, in the order given; `progress` as above, counting
// the bytes of every range in turn.
[[nodiscard]] std::error_code AppendChecksumWrites(const PatchSource& source, PatchPlan& plan,
                                                   std::span<const ChecksumRule> rules,
                                                   SearchProgress* progress = nullptr);

// The bytes every rule's range covers in a file of `size` bytes: the reading
// AppendChecksumWrites does, for a progress total.
[[nodiscard]] std::uint64_t ChecksumBytes(std::span<const ChecksumRule> rules, std::uint64_t size);

// A patch that keeps checksums right: appends the writes of `rules` to
// `plan` (AppendChecksumWrites), then saves it into `copyTarget` as
// SavePatchedCopy does, or without one into the file itself as PatchInPlace
// does. `progress` counts the checksums' reading and the save's as one. A
// stop or a failure while working them out leaves every file as it was.
[[nodiscard]] EditOutcome SavePatchWithChecksums(PatchSource& source, PatchPlan& plan,
                                                 std::span<const ChecksumRule> rules,
                                                 const std::optional<std::string>& copyTarget,
                                                 SearchProgress* progress = nullptr);

// The same for a probe: each copy's checksums worked out over its own values,
// then SaveProbe.
[[nodiscard]] EditOutcome SaveProbeWithChecksums(PatchSource& source, ProbePlan& plan,
                                                 std::span<const ChecksumRule> rules,
                                                 const std::string& tablePath, const std::string& table,
                                                 SearchProgress* progress = nullptr);

}  // namespace quarnel
