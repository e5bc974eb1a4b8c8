/*
 * Splits a borrowed byte buffer into records by moving one cursor forward, so a record cannot be
 * read twice. Each call gathers the unescaped field texts into one shared string with their end
 * offsets, and only then checks UTF-8 and the field count. The caller passes the same record again
 * and again to reuse its buffers, and stops at false or an error. The cursor, line and record
 * counters carry over between calls and supply the positions in error messages.
 */
#include "csv/csv_reader.hpp"

#include <cstring>

namespace tarnwick::csv {
namespace {

// Length of the longest valid UTF-8 beginning of `s`.
std::size_t valid_utf8_prefix(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    // C0 and C1 could only begin overlong two-byte forms; refusing them here is why the range
    // check below covers only lengths 3 and 4.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
    } else {
      return i;
    }
    if (i + len > n) return i;
    for (std::size_t k = 1; k < len; ++k) {
      unsigned char cc = p[i + k];
      if ((cc & 0xC0) != 0x80) return i;
      // E2 82 AC: 0x02, then 0x82, then 0x20AC, which is above the three-byte minimum 0x800.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return i;
    }
    i += len;
  }
  return n;
}

}  // namespace

CsvReader::CsvReader(std::span<const std::byte> input, CsvReaderOptions options)
    : in_(reinterpret_cast<const char*>(input.data()), input.size()), options_(options) {
  if (in_.size() >= 3 && std::memcmp(in_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

Result<bool, CsvError> CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  CsvRecord record;
  TW_TRY_ASSIGN(bool more, next(record));
  for (std::size_t i = 0; i < record.size(); ++i) fields.emplace_back(record[i]);
  return more;
}

Result<bool, CsvError> CsvReader::next(CsvRecord& record) {
  std::string& field = record.text_;
  std::vector<std::size_t>& ends = record.ends_;
  field.clear();
  ends.clear();
  const std::size_t n = in_.size();
  const char delim = static_cast<char>(options_.delimiter);
  // A line with nothing before its terminator gives no record.
  while (pos_ < n && (in_[pos_] == '\n' || in_[pos_] == '\r')) {
    if (in_[pos_] == '\r' && pos_ + 1 < n && in_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  }
  if (pos_ >= n) return false;
  // Taken after blank lines are skipped and before quoted line breaks advance `line_`, so errors
  // name the line where the record starts.
  position_ = RecordPosition{records_, line_, pos_};

  bool at_field_start = true;
  while (true) {
    // A quote is special only as a field's first byte: `"a""b"` gives `a"b`, while `a"b` keeps its
    // quote as plain text.
    if (at_field_start && pos_ < n && in_[pos_] == '"') {
      ++pos_;
      while (pos_ < n) {
        char c = in_[pos_];
        if (c == '"') {
          if (pos_ + 1 < n && in_[pos_ + 1] == '"') {
            field.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        if (c == '\n') {
          ++line_;
        } else if (c == '\r') {
          ++line_;
          // The pair is consumed together; otherwise the LF would count as a second line.
          if (pos_ + 1 < n && in_[pos_ + 1] == '\n') {
            field.append("\r\n");
            pos_ += 2;
            continue;
          }
        }
        field.push_back(c);
        ++pos_;
      }
    }
    at_field_start = false;
    // Unquoted text (or text after a closing quote) up to a delimiter or line end.
    std::size_t start = pos_;
    while (pos_ < n) {
      char c = in_[pos_];
      if (c == delim || c == '\n' || c == '\r') break;
      ++pos_;
    }
    field.append(in_.data() + start, pos_ - start);
    // Pushed for empty fields too: `a,,b` stores "ab" with ends 1, 1, 2, and a trailing delimiter
    // yields one last empty field.
    ends.push_back(field.size());
    if (pos_ < n && in_[pos_] == delim) {
      at_field_start = true;
      ++pos_;
      continue;
    }
    if (pos_ < n) {
      if (in_[pos_] == '\r' && pos_ + 1 < n && in_[pos_ + 1] == '\n') ++pos_;
      ++pos_;
      ++line_;
    }
    break;
  }

  // The record's text is checked as a whole; each field is valid too when no
  // field starts with a continuation byte. Only on a fault is the field found.
  bool all_valid = valid_utf8_prefix(field) == field.size();
  for (std::size_t i = 0; all_valid && i + 1 < ends.size(); ++i) {
    // C3 and A9 in neighbouring fields join into a valid character, which only this test notices.
    // An end equal to the text size has just empty fields after it, so there is no byte to look
    // at.
    if (ends[i] < field.size() && (static_cast<unsigned char>(field[ends[i]]) & 0xC0) == 0x80) {
      all_valid = false;
    }
  }
  if (!all_valid) {
    for (std::size_t i = 0; i < record.size(); ++i) {
      std::string_view f = record[i];
      std::size_t valid = valid_utf8_prefix(f);
      if (valid == f.size()) continue;
      return unexpected(CsvError{
          "CSV parse error: record " + std::to_string(position_.record) + " (line " +
          std::to_string(position_.line) + ", field: " + std::to_string(i) +
          ", byte: " + std::to_string(position_.byte) +
          "): invalid utf-8: invalid UTF-8 in field " + std::to_string(i) +
          " near byte index " + std::to_string(valid)});
    }
  }
  if (records_ == 0) {
    first_field_count_ = record.size();
  } else if (!options_.flexible && record.size() != first_field_count_) {
    return unexpected(CsvError{
        "CSV error: record " + std::to_string(position_.record) + " (line: " +
        std::to_string(position_.line) + ", byte: " + std::to_string(position_.byte) +
        "): found record with " + std::to_string(record.size()) +
        " fields, but the previous record has " + std::to_string(first_field_count_) +
        " fields"});
  }
  // Reached only by accepted records, so a failed one is not counted although the cursor has
  // passed it.
  ++records_;
  return true;
}

}  // namespace tarnwick::csv
