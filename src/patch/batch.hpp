// Batch patching: one decoded request applied to many packages of one format,
// sequentially or on a pool built for the call, results in input order and
// the first error ending the batch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/result.hpp"
#include "core/thread_pool.hpp"
#include "patch/part_map.hpp"
#include "patch/request.hpp"

namespace tarnwick::patch {

using Document = std::vector<std::byte>;

// `workers` absent means the processor count; 0 and 1 run one by one on the
// calling thread. The pool never has more threads than documents. Each
// document's bytes are released once it has been patched. A pool that cannot
// be started gives ThreadPool. The loads running at once share one budget of
// kMaxPatchPackageBytes, so a batch of large documents cannot multiply the
// memory a single call may take. With an `interruption` (borrowed for the
// call) the batch may stop early, giving Interrupted.
Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const DocxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption = nullptr);
Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const PptxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption = nullptr);
Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const XlsxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption = nullptr);

}  // namespace tarnwick::patch
