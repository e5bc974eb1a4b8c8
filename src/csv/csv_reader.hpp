// A CSV record reader over a borrowed byte buffer, read in one pass.
//
// Fields are separated by one configurable byte and quoted with '"' (two
// quotes inside a quoted field stand for one). A record ends at LF, CR or
// CRLF; a line with nothing before its terminator gives no record, and a UTF-8
// byte-order mark at the very start is skipped. Nothing is trimmed. Every
// record must be valid UTF-8; with `flexible` off every record must have as
// many fields as the first one. Malformed quoting is never an error: text after
// a closing quote is kept, and an unterminated quote runs to the end of input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace tarnwick::csv {

struct CsvReaderOptions {
  std::uint8_t delimiter = ',';
  bool flexible = true;
};

// The reader's error; `message` is the whole display text.
struct CsvError {
  std::string message;
};

// Where a record starts: 0-based record index, 1-based line, byte offset.
struct RecordPosition {
  std::uint64_t record = 0;
  std::uint64_t line = 1;
  std::uint64_t byte = 0;
};

// One record: the field texts back to back, with the end of each. Its
// buffers are reused from record to record.
class CsvRecord {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view operator[](std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }

 private:
  friend class CsvReader;
  std::string text_;
  std::vector<std::size_t> ends_;
};

class CsvReader {
 public:
  // `input` must outlive the reader.
  CsvReader(std::span<const std::byte> input, CsvReaderOptions options);

  // Reads the next record into `record` (cleared first). Returns false at
  // the end of input.
  Result<bool, CsvError> next(CsvRecord& record);
  // The same with the fields as owned strings.
  Result<bool, CsvError> next(std::vector<std::string>& fields);

  // Position of the record last returned.
  const RecordPosition& position() const { return position_; }

 private:
  std::string_view in_;
  CsvReaderOptions options_;
  std::size_t pos_ = 0;
  std::uint64_t line_ = 1;
  std::uint64_t records_ = 0;
  std::size_t first_field_count_ = 0;
  RecordPosition position_;
};

}  // namespace tarnwick::csv
