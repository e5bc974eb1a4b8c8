/*
 * Moves a package between ZIP bytes and the map, and rations the memory of loads that run at once.
 * load_parts first adds up the entries' declared sizes, then takes that sum through the lease, and
 * only then inflates; the lease gives it back when the patch call ends.
 */
#include "patch/part_map.hpp"

#include "opc/zip.hpp"
#include "opc/zip_writer.hpp"

namespace tarnwick::patch {

void LoadBudget::acquire(std::uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  // `bytes` must not exceed the capacity, or this wait could never end.
  freed_.wait(lock, [&] { return available_ >= bytes; });
  available_ -= bytes;
}

void LoadBudget::release(std::uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ += bytes;
  }
  // Waiters ask for different amounts, so all wake and test their own; waking one might pick a
  // load that still does not fit.
  freed_.notify_all();
}

Result<PartMap, PatchError> load_parts(std::span<const std::byte> content, BudgetLease* lease) {
  auto archive = opc::ZipArchive::open(content);
  if (!archive) return unexpected(PatchError(archive.error()));
  const std::size_t count = archive->entry_count();
  // Every entry is checked, and the declared sizes summed, before anything is
  // inflated: the budget bounds the memory of the whole call.
  std::uint64_t budget = content.size();
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto info = archive->entry(i);
    if (!info) return unexpected(PatchError(info.error()));
    names.push_back(std::move(info->name));
    budget += info->size;
    if (budget > kMaxPatchPackageBytes) {
      return unexpected(PatchError(
          PatchError::Kind::Zip, "package too large: its entries inflate to more than " +
                                     std::to_string(kMaxPatchPackageBytes) + " bytes"));
    }
  }
  if (lease) lease->take(budget);
  PartMap parts;
  for (std::size_t i = 0; i < count; ++i) {
    auto data = archive->read(i);
    if (!data) return unexpected(PatchError(data.error()));
    // Repeated names were each counted in the budget, though the map keeps one.
    parts.insert_or_assign(std::move(names[i]), std::move(*data));
  }
  return parts;
}

Result<std::string, PatchError> save_parts(const PartMap& parts) {
  opc::ZipWriter writer;
  for (const auto& [name, bytes] : parts) {
    auto added = writer.add(name, bytes);
    if (!added) return unexpected(PatchError(PatchError::Kind::Zip, added.error().message));
  }
  auto done = writer.finish();
  if (!done) return unexpected(PatchError(PatchError::Kind::Zip, done.error().message));
  return std::move(*done);
}

}  // namespace tarnwick::patch
