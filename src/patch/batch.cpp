/*
 * Each overload pairs its request type with the matching driver and hands both to run(), which
 * does the shared work. run() gives every document index to core::run_ordered as a task and
 * translates the errors that come back into PatchError. The budget and the documents live in
 * run()'s frame and the tasks hold references to them, so no task may outlast that call.
 */
#include "patch/batch.hpp"

#include "core/thread_pool.hpp"
#include "patch/drivers.hpp"
#include "patch/xlsx.hpp"

namespace tarnwick::patch {

namespace {

template <class Request, class Driver>
Result<std::vector<PatchOutcome>, PatchError> run(std::vector<Document> contents,
                                                  const Request& request,
                                                  std::optional<std::uint64_t> workers,
                                                  const core::Interruption* interruption,
                                                  Driver driver) {
  const std::size_t threads =
      core::batch_thread_count(workers, core::ZeroWorkers::Sequential, contents.size());
  LoadBudget budget(kMaxPatchPackageBytes);
  // Task i touches only contents[i], so tasks need no lock between them for the documents; the
  // budget is what they share.
  auto task = [&](std::size_t i) -> Result<PatchOutcome, PatchError> {
    auto outcome = driver(std::span<const std::byte>(contents[i]), request, &budget);
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    // It must follow the driver call, which reads these bytes through a span.
    Document().swap(contents[i]);
    return outcome;
  };
  auto result =
      core::run_ordered<PatchOutcome, PatchError>(threads, contents.size(), task, interruption);
  if (result) return std::move(*result);
  auto& error = result.error();
  if (auto* start = std::get_if<core::ThreadStartError>(&error)) {
    return unexpected(PatchError(PatchError::Kind::ThreadPool, start->message));
  }
  if (std::holds_alternative<core::Interrupted>(error)) {
    return unexpected(PatchError(PatchError::Kind::Interrupted, {}));
  }
  // With the two pool errors handled, what remains is the PatchError of a task. A new alternative
  // in the variant needs its own branch above, or std::get throws.
  return unexpected(std::get<PatchError>(std::move(error)));
}

}  // namespace

Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const DocxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption) {
  return run(std::move(contents), request, workers, interruption,
             [](auto c, const DocxPatch& r, LoadBudget* b) { return patch_docx(c, r, b); });
}

Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const PptxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption) {
  return run(std::move(contents), request, workers, interruption,
             [](auto c, const PptxPatch& r, LoadBudget* b) { return patch_pptx(c, r, b); });
}

Result<std::vector<PatchOutcome>, PatchError> run_patch_batch(
    std::vector<Document> contents, const XlsxPatch& request, std::optional<std::uint64_t> workers,
    const core::Interruption* interruption) {
  return run(std::move(contents), request, workers, interruption,
             [](auto c, const XlsxPatch& r, LoadBudget* b) { return patch_xlsx(c, r, b); });
}

}  // namespace tarnwick::patch
