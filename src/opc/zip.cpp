/*
 * Opens a zip archive held in memory through libzip and hands out entry data, whole or while a
 * worker thread is still reading it. Opening indexes the names once; each read then passes
 * openable, which refuses unreadable entries, and open_file, and ends in read_open_entry, the loop
 * both reading paths share. A background read publishes its progress under a mutex for wait_for,
 * and finish joins the worker before moving the bytes out. The input bytes are borrowed and must
 * outlive the archive, which in turn must outlive a running stream.
 */
#include "opc/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "opc/huge_pages.hpp"

namespace tarnwick::opc {
namespace {

// Display text of a libzip error in the families callers show behind "ZIP error: ".
std::string archive_error_text(int code) {
  switch (code) {
    case ZIP_ER_NOZIP:
      return "invalid Zip archive: could not find the end of the central directory";
    case ZIP_ER_INCONS:
      return "invalid Zip archive: inconsistent archive structure";
    case ZIP_ER_EOF:
      return "invalid Zip archive: unexpected end of archive";
    case ZIP_ER_CRC:
      return "invalid Zip archive: checksum mismatch";
    case ZIP_ER_COMPRESSED_DATA:
    case ZIP_ER_ZLIB:
      return "invalid Zip archive: corrupt compressed data";
    case ZIP_ER_MULTIDISK:
      return "unsupported Zip archive: multi-disk archives are not supported";
    case ZIP_ER_COMPNOTSUPP:
      return "unsupported Zip archive: compression method not supported";
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
      return "unsupported Zip archive: encrypted entries are not supported";
    case ZIP_ER_WRONGPASSWD:
      return "The password provided is incorrect";
    case ZIP_ER_NOENT:
      return "specified file not found in archive";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_MEMORY: {
      zip_error_t e;
      zip_error_init_with_code(&e, code);
      // The message may be owned by e, so it is copied into text before zip_error_fini releases
      // it.
      std::string text = std::string("i/o error: ") + zip_error_strerror(&e);
      zip_error_fini(&e);
      return text;
    }
    default: {
      zip_error_t e;
      zip_error_init_with_code(&e, code);
      std::string text = std::string("invalid Zip archive: ") + zip_error_strerror(&e);
      zip_error_fini(&e);
      return text;
    }
  }
}

// Kind::Zip marks failures found before any entry data is read; once read_open_entry runs,
// failures carry Kind::Io instead.
ZipError zip_error(int code) { return ZipError{ZipError::Kind::Zip, archive_error_text(code)}; }

ZipError io_error(std::string message) { return ZipError{ZipError::Kind::Io, std::move(message)}; }

// Reason of a failed data read, for the I/O error text.
std::string read_error_text(int code, const std::string& name) {
  switch (code) {
    case ZIP_ER_CRC:
      return "invalid checksum in entry '" + name + "'";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "corrupt compressed data in entry '" + name + "'";
    case ZIP_ER_INCONS:
    case ZIP_ER_EOF:
      return "entry '" + name + "' does not match its declared size";
    default: {
      zip_error_t e;
      zip_error_init_with_code(&e, code);
      std::string text = std::string(zip_error_strerror(&e)) + " in entry '" + name + "'";
      zip_error_fini(&e);
      return text;
    }
  }
}

}  // namespace

struct ZipArchive::Impl {
  zip_t* za = nullptr;
  std::vector<std::string> names;  // decoded names by index; empty when unreadable
  std::vector<bool> named;         // whether names[i] is valid
  // The keys are views into names, so names must not be resized or changed once this map is
  // filled.
  std::unordered_map<std::string_view, std::size_t> by_name;  // first index of each name

  ~Impl() {
    if (za != nullptr) zip_discard(za);
  }

  // Refuses entries that cannot be read: encrypted, unknown method, bad local header.
  Result<zip_stat_t, ZipError> openable(std::size_t index) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, ZIP_FL_ENC_STRICT, &st) != 0) {
      return unexpected(zip_error(zip_error_code_zip(zip_get_error(za))));
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      return unexpected(zip_error(ZIP_ER_ENCRNOTSUPP));
    }
    // The second argument 0 asks about decompression; support for writing a method does not matter
    // here.
    if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0)) {
      return unexpected(zip_error(ZIP_ER_COMPNOTSUPP));
    }
    // The declared size is required because the readers use it as their limit and to detect short
    // or overlong data.
    if (!(st.valid & ZIP_STAT_SIZE)) return unexpected(zip_error(ZIP_ER_INCONS));
    return st;
  }

  Result<zip_file_t*, ZipError> open_file(std::size_t index) const {
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (f == nullptr) {
      // The code is taken before the clear, which keeps this failure from lingering in the shared
      // archive handle.
      int code = zip_error_code_zip(zip_get_error(za));
      zip_error_clear(za);
      return unexpected(zip_error(code));
    }
    return f;
  }
};

ZipArchive::ZipArchive(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because unique_ptr needs the complete Impl to
// delete it. Moving an archive leaves Impl at its address, so the views in by_name stay valid.
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;
ZipArchive::~ZipArchive() = default;

Result<ZipArchive, ZipError> ZipArchive::open(std::span<const std::byte> bytes) {
  // The smallest archive is its 22-byte end record; libzip would open nothing as a new archive.
  if (bytes.size() < 22) return unexpected(zip_error(ZIP_ER_NOZIP));
  zip_error_t err;
  zip_error_init(&err);
  // The 0 tells libzip not to free the buffer, which it reads in place without a copy.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (src == nullptr) {
    int code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    return unexpected(zip_error(code));
  }
  // No consistency check: archives with repeated names still open.
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (za == nullptr) {
    int code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    // Only a successful open takes ownership of src; after a failure it still belongs to this
    // function.
    zip_source_free(src);
    return unexpected(zip_error(code));
  }
  zip_error_fini(&err);
  auto impl = std::make_unique<Impl>();
  impl->za = za;
  zip_int64_t n = zip_get_num_entries(za, 0);
  std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  impl->names.resize(count);
  impl->named.assign(count, false);
  impl->by_name.reserve(count);
  // One pass over the directory builds the name index, so lookups stay constant-time.
  for (std::size_t i = 0; i < count; ++i) {
    // An entry whose name cannot be read keeps its slot, so indexes here match libzip's, but name,
    // entry and the readers treat it as not found.
    const char* name = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
    if (name == nullptr) {
      zip_error_clear(za);
      continue;
    }
    impl->names[i] = name;
    impl->named[i] = true;
  }
  for (std::size_t i = 0; i < count; ++i) {
    // emplace does not overwrite, so a repeated name keeps its lowest index: with "a" at 0 and 3,
    // a lookup gives 0, and 3 is reachable by index only.
    if (impl->named[i]) impl->by_name.emplace(impl->names[i], i);
  }
  return ZipArchive(std::move(impl));
}

std::size_t ZipArchive::entry_count() const { return impl_->names.size(); }

const std::string* ZipArchive::name(std::size_t index) const {
  if (index >= impl_->names.size() || !impl_->named[index]) return nullptr;
  return &impl_->names[index];
}

Result<ZipEntryInfo, ZipError> ZipArchive::entry(std::size_t index) const {
  if (index >= impl_->names.size() || !impl_->named[index]) {
    return unexpected(zip_error(ZIP_ER_NOENT));
  }
  TW_TRY_ASSIGN(zip_stat_t st, impl_->openable(index));
  // Opening and closing at once brings out errors such as a bad local header without decompressing
  // the entry.
  TW_TRY_ASSIGN(zip_file_t * f, impl_->open_file(index));
  zip_fclose(f);
  ZipEntryInfo info;
  info.name = impl_->names[index];
  info.size = st.size;
  info.compressed_size = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
  info.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
  info.encrypted = false;
  return info;
}

// An absent name is a success holding nullopt, while a name that is present but cannot be opened
// is an error. Callers can thus tell a missing optional entry from a damaged one.
Result<std::optional<std::size_t>, ZipError> ZipArchive::locate(std::string_view name) const {
  auto it = impl_->by_name.find(name);
  if (it == impl_->by_name.end()) return std::optional<std::size_t>();
  TW_TRY(entry(it->second));
  return std::optional<std::size_t>(it->second);
}

namespace {

constexpr std::uint64_t kReadChunk = 1 << 20;

// Reads the data of an open entry into `out`, whose capacity the caller has
// reserved (so the bytes never move), calling `arrived(total)` after each
// chunk. Reads the declared bytes, then probes for one more: the probe reaches
// the end of the stream, where libzip checks the CRC, and never lets more than
// declared + 1 bytes out of the decompressor. Closes `f`.
template <class Arrived>
Result<void, ZipError> read_open_entry(zip_file_t* f, std::uint64_t declared,
                                       const std::string& name, std::string& out,
                                       Arrived&& arrived) {
  auto fail = [&](zip_file_t* file) {
    // Closing the file frees its error state, so the code is read first.
    int code = zip_error_code_zip(zip_file_get_error(file));
    zip_fclose(file);
    return unexpected(io_error(read_error_text(code, name)));
  };
  std::uint64_t total = 0;
  while (total < declared) {
    // An entry of 2.5 MiB asks for 1 MiB, 1 MiB and 0.5 MiB, then the one-byte probe. An entry
    // declared empty goes straight to the probe, so its checksum is still checked.
    std::uint64_t want = std::min(kReadChunk, declared - total);
    std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(want));
    zip_int64_t got = zip_fread(f, out.data() + old, want);
    if (got < 0) return fail(f);
    // zip_fread may return fewer bytes than asked, so the string is cut back to what came and the
    // next round continues from there.
    out.resize(old + static_cast<std::size_t>(got));
    total += static_cast<std::uint64_t>(got);
    if (got == 0) break;
    arrived(static_cast<std::size_t>(total));
  }
  if (total == declared) {
    char probe;
    zip_int64_t got = zip_fread(f, &probe, 1);
    if (got < 0) return fail(f);
    total += static_cast<std::uint64_t>(got);
  }
  zip_fclose(f);
  if (total > declared) {
    return unexpected(io_error("entry '" + name + "' is larger than its declared size (" +
                               std::to_string(declared) + " bytes)"));
  }
  if (total < declared) {
    return unexpected(io_error("entry '" + name + "' is smaller than its declared size (" +
                               std::to_string(total) + " bytes < " + std::to_string(declared) +
                               " bytes)"));
  }
  return {};
}

// 64 MiB. For read it caps only the first reservation, so a huge declared size cannot claim memory
// up front; for read_in_background it is the largest entry accepted.
constexpr std::uint64_t kMaxReserve = std::uint64_t{1} << 26;

}  // namespace

Result<std::string, ZipError> ZipArchive::read(std::size_t index) const {
  if (index >= impl_->names.size() || !impl_->named[index]) {
    return unexpected(zip_error(ZIP_ER_NOENT));
  }
  // The declared size is taken before any data is read; it bounds everything below.
  TW_TRY_ASSIGN(zip_stat_t st, impl_->openable(index));
  TW_TRY_ASSIGN(zip_file_t * f, impl_->open_file(index));
  std::string out;
  // A larger entry makes the string grow and move during the read, which is harmless here because
  // the callback hands out no pointers.
  out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(st.size, kMaxReserve)));
  advise_huge_pages(out.data(), out.capacity());
  TW_TRY(read_open_entry(f, st.size, impl_->names[index], out, [](std::size_t) {}));
  return out;
}

// ---- ZipEntryStream ----

struct ZipEntryStream::Shared {
  // The worker fills this without the lock. Readers stay below available, and the worker writes
  // only past that point.
  std::string bytes;
  std::string name;
  std::uint64_t declared = 0;
  zip_file_t* file = nullptr;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t available = 0;  // guarded by mutex
  bool ended = false;         // guarded by mutex
  // Neither outcome nor fault is guarded: the worker writes them before it sets ended under the
  // mutex, and they are read only after ended is seen or the thread is joined.
  Result<void, ZipError> outcome;
  std::exception_ptr fault;

  void run() {
    try {
      outcome = read_open_entry(file, declared, name, bytes, [&](std::size_t total) {
        {
          std::lock_guard lock(mutex);
          available = total;
        }
        changed.notify_all();
      });
    } catch (...) {
      fault = std::current_exception();
    }
    {
      std::lock_guard lock(mutex);
      // Set after success, failure and exception alike; otherwise wait_for could block forever on
      // bytes that will not come.
      ended = true;
    }
    changed.notify_all();
  }
};

Result<std::unique_ptr<ZipEntryStream>, ZipError> ZipArchive::read_in_background(
    std::size_t index) const {
  if (index >= impl_->names.size() || !impl_->named[index]) {
    return unexpected(zip_error(ZIP_ER_NOENT));
  }
  TW_TRY_ASSIGN(zip_stat_t st, impl_->openable(index));
  // Checked before the entry is opened, so there is no handle to close. Growing past a partial
  // reservation is no option, since it would move bytes already handed out.
  if (st.size > kMaxReserve) return unexpected(zip_error(ZIP_ER_MEMORY));
  TW_TRY_ASSIGN(zip_file_t * f, impl_->open_file(index));
  auto stream = std::unique_ptr<ZipEntryStream>(new ZipEntryStream());
  auto& shared = *stream->shared_;
  shared.name = impl_->names[index];
  shared.declared = st.size;
  shared.file = f;
  // Reserved whole, so the bytes never move while they are read.
  shared.bytes.reserve(static_cast<std::size_t>(st.size));
  advise_huge_pages(shared.bytes.data(), shared.bytes.capacity());
  // Taken before the worker starts, so wait_for never touches the string object while the worker
  // resizes it.
  stream->data_ = shared.bytes.data();
  try {
    stream->thread_ = std::thread([&shared] { shared.run(); });
  } catch (const std::system_error&) {
    // The thread stays unjoinable, so finish and the destructor skip the join, and wait_for
    // returns at once because ended is already set.
    shared.run();  // no thread to be had: read it here
  }
  return stream;
}

ZipEntryStream::ZipEntryStream() : shared_(std::make_unique<Shared>()) {}

ZipEntryStream::~ZipEntryStream() {
  // The worker uses shared_, so it must stop first. It cannot be cancelled: dropping a stream
  // early waits for the rest of the entry.
  if (thread_.joinable()) thread_.join();
}

std::uint64_t ZipEntryStream::declared_size() const { return shared_->declared; }

// Blocks until want bytes are there or reading has ended, so fewer than want means the end. Bytes
// seen before ended is true have not passed the checksum yet, and those read before a failure
// remain visible with failed set.
ZipEntryStream::Progress ZipEntryStream::wait_for(std::size_t want) {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [&] { return shared_->ended || shared_->available >= want; });
  Progress p;
  p.available = std::string_view(data_, shared_->available);
  p.ended = shared_->ended;
  p.failed = shared_->ended && (shared_->fault || !shared_->outcome);
  return p;
}

// Moves the bytes out, so a second call has none to give, and views from wait_for should no longer
// be used.
Result<std::string, ZipError> ZipEntryStream::finish() {
  if (thread_.joinable()) thread_.join();
  if (shared_->fault) std::rethrow_exception(shared_->fault);
  if (!shared_->outcome) return unexpected(std::move(shared_->outcome.error()));
  return std::move(shared_->bytes);
}

}  // namespace tarnwick::opc
