// What the cell reader needs from the workbook-wide parts before any sheet is
// read: the shared-string table, the number format of every cell style and
// the date system. Built once per conversion, then only read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.hpp"
#include "core/result.hpp"
#include "opc/package.hpp"
#include "opc/xml_events.hpp"
#include "xlsx/number_format.hpp"

namespace tarnwick::xlsx {

// The shared strings, stored back to back in one buffer (a workbook may hold
// millions of them).
class SharedStrings {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view at(std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(data_).substr(begin, ends_[i] - begin);
  }
  void push_back(std::string_view s) {
    data_.append(s);
    ends_.push_back(data_.size());
  }
  std::size_t byte_size() const { return data_.size(); }

 private:
  std::string data_;
  std::vector<std::size_t> ends_;
};

struct WorkbookContext {
  SharedStrings shared_strings;
  XlsxStyles styles;
  bool date1904 = false;
};

// Reads xl/sharedStrings.xml, xl/styles.xml and xl/workbook.xml (each
// optional), in that order, counting them toward the package budget. Fails on
// package errors and on ill-formed XML or undefined entities in those parts.
// Phonetic readings (rPh) are not part of a shared string.
Result<WorkbookContext, core::ExtractError> read_workbook_context(opc::OpcPackage& pkg);

// Parsers of the single parts, for tests and the context above.
Result<SharedStrings, core::ExtractError> parse_shared_strings(std::string_view xml);
Result<XlsxStyles, core::ExtractError> parse_styles(std::string_view xml);
Result<bool, core::ExtractError> parse_date1904(std::string_view xml);

// The element's numFmtId as an unsigned 32-bit number ("+" allowed, digits only).
std::optional<std::uint32_t> read_num_fmt_id(const opc::XmlReader& element);

// An optional "+" then ASCII digits only, without overflow.
std::optional<std::uint64_t> parse_unsigned(std::string_view text);

}  // namespace tarnwick::xlsx
