/*
 * Converts package and ZIP errors into the reader and patch error types and renders those as text.
 * The converting constructors map the kind and copy the message unchanged; the prefix is added in
 * display(). The two reader types have separate Kind enums with shared names, so their mapping and
 * prefixes are templates over Kind.
 */
#include "core/errors.hpp"

namespace tarnwick::core {

namespace {

std::string prefixed(const char* prefix, const std::string& message) {
  std::string out(prefix);
  out += message;
  return out;
}

// The package error's variant in a reader error type: Zip, Io and Xml keep
// their names in DocxError and ExtractError alike.
template <class Kind>
Kind reader_kind(opc::OpcError::Kind kind) {
  switch (kind) {
    case opc::OpcError::Kind::Zip: return Kind::Zip;
    case opc::OpcError::Kind::Io: return Kind::Io;
    case opc::OpcError::Kind::Xml: return Kind::Xml;
  }
  // Reached only by a value outside the enum.
  return Kind::Xml;
}

// Prefix of the four variants that DocxError and ExtractError share; null
// for any other.
template <class Kind>
const char* reader_prefix(Kind kind) {
  switch (kind) {
    case Kind::Zip: return "ZIP error: ";
    case Kind::Io: return "IO error: ";
    case Kind::Xml: return "XML parse error: ";
    case Kind::MissingPart: return "Missing required part: ";
    default: return nullptr;
  }
}

}  // namespace

DocxError::DocxError(const opc::OpcError& e)
    : kind(reader_kind<Kind>(e.kind)), message(e.message) {}

std::string DocxError::display() const {
  if (const char* prefix = reader_prefix(kind)) return prefixed(prefix, message);
  // Json is the one DocxError kind that reader_prefix does not know, so a null prefix here means
  // Json.
  return prefixed("JSON error: ", message);
}

ExtractError::ExtractError(const opc::OpcError& e)
    : kind(reader_kind<Kind>(e.kind)), message(e.message) {}

std::string ExtractError::display() const {
  if (const char* prefix = reader_prefix(kind)) return prefixed(prefix, message);
  // The four kinds all have a prefix, so the bare message is left for values outside the enum.
  return message;
}

// Any ZIP error kind other than Io becomes Zip.
PatchError::PatchError(const opc::ZipError& e)
    : kind(e.kind == opc::ZipError::Kind::Io ? Kind::Io : Kind::Zip), message(e.message) {}

std::string PatchError::display() const {
  switch (kind) {
    case Kind::Zip: return prefixed("zip error: ", message);
    case Kind::Io: return prefixed("io error: ", message);
    case Kind::Json: return prefixed("json error: ", message);
    case Kind::Regex: return prefixed("regex error: ", message);
    case Kind::ThreadPool: return prefixed("thread pool error: ", message);
    case Kind::MissingPart: return prefixed("missing part: ", message);
    case Kind::InvalidRename: return prefixed("invalid sheet rename: ", message);
    case Kind::Interrupted: return "batch interrupted";
    case Kind::TextNotFound: {
      // With message "word/document.xml" and text "Total" this gives "text not found in
      // word/document.xml: Total".
      std::string out = prefixed("text not found in ", message);
      out += ": ";
      out += text;
      return out;
    }
  }
  return message;
}

}  // namespace tarnwick::core
