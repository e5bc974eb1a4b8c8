// The reader and patch error types whose display texts users see: the Python
// module raises ValueError with exactly display(). Message variants carry the
// bare message; display() adds the prefix once.
//
// Package errors convert variant by variant (Zip, Io, Xml keep their
// message), so TW_TRY propagates an OpcError from a function that returns
// Result<T, DocxError> or Result<T, ExtractError>.
#pragma once

#include <string>
#include <utility>

#include "opc/package.hpp"
#include "opc/zip.hpp"

namespace tarnwick::core {

// Error of the DOCX reader and the DOCX writer.
struct DocxError {
  enum class Kind {
    Zip,          // "ZIP error: {}"
    Io,           // "IO error: {}"
    Xml,          // "XML parse error: {}"
    MissingPart,  // "Missing required part: {}"
    Json,         // "JSON error: {}"
  };
  Kind kind = Kind::Xml;
  std::string message;

  DocxError() = default;
  DocxError(Kind k, std::string m) : kind(k), message(std::move(m)) {}
  explicit DocxError(const opc::OpcError& e);

  static DocxError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
  static DocxError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }

  std::string display() const;
};

// Error of the PPTX and XLSX readers and of the XLSX and PPTX writers.
struct ExtractError {
  enum class Kind {
    Zip,          // "ZIP error: {}"
    Io,           // "IO error: {}"
    Xml,          // "XML parse error: {}"
    MissingPart,  // "Missing required part: {}"
  };
  Kind kind = Kind::Xml;
  std::string message;

  ExtractError() = default;
  ExtractError(Kind k, std::string m) : kind(k), message(std::move(m)) {}
  explicit ExtractError(const opc::OpcError& e);

  static ExtractError xml(std::string m) { return {Kind::Xml, std::move(m)}; }
  static ExtractError missing_part(std::string m) { return {Kind::MissingPart, std::move(m)}; }

  std::string display() const;
};

// Error of the OOXML patch engine. Texts are lower case.
struct PatchError {
  enum class Kind {
    Zip,           // "zip error: {}"
    Io,            // "io error: {}"
    Json,          // "json error: {}"  (message already holds " at line L column C")
    Regex,         // "regex error: {}"
    ThreadPool,    // "thread pool error: {}"
    MissingPart,   // "missing part: {}"  (message is the part name)
    TextNotFound,  // "text not found in {place}: {text}"
    InvalidRename, // "invalid sheet rename: {}" (a new sheet name that is invalid or taken)
    Interrupted,   // "batch interrupted": the caller stopped a batch (its own exception is shown)
  };
  Kind kind = Kind::Zip;
  std::string message;  // for TextNotFound: where it looked (part names joined by ",")
  std::string text;     // TextNotFound only: the text sought

  PatchError() = default;
  PatchError(Kind k, std::string m) : kind(k), message(std::move(m)) {}
  // Zip to Zip, Io to Io.
  explicit PatchError(const opc::ZipError& e);

  static PatchError text_not_found(std::string place, std::string sought) {
    PatchError e(Kind::TextNotFound, std::move(place));
    e.text = std::move(sought);
    return e;
  }

  std::string display() const;
};

inline std::string format_docx_error(const DocxError& e) { return e.display(); }
inline std::string format_extract_error(const ExtractError& e) { return e.display(); }

}  // namespace tarnwick::core
