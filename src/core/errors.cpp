#include "core/errors.hpp"

namespace tarnwick::core {

namespace {

std::string prefixed(const char* prefix, const std::string& message) {
  std::string out(prefix);
  out += message;
  return out;
}

}  // namespace

DocxError::DocxError(const opc::OpcError& e) : message(e.message) {
  switch (e.kind) {
    case opc::OpcError::Kind::Zip: kind = Kind::Zip; break;
    case opc::OpcError::Kind::Io: kind = Kind::Io; break;
    case opc::OpcError::Kind::Xml: kind = Kind::Xml; break;
  }
}

std::string DocxError::display() const {
  switch (kind) {
    case Kind::Zip: return prefixed("ZIP error: ", message);
    case Kind::Io: return prefixed("IO error: ", message);
    case Kind::Xml: return prefixed("XML parse error: ", message);
    case Kind::MissingPart: return prefixed("Missing required part: ", message);
    case Kind::Json: return prefixed("JSON error: ", message);
  }
  return message;
}

ExtractError::ExtractError(const opc::OpcError& e) : message(e.message) {
  switch (e.kind) {
    case opc::OpcError::Kind::Zip: kind = Kind::Zip; break;
    case opc::OpcError::Kind::Io: kind = Kind::Io; break;
    case opc::OpcError::Kind::Xml: kind = Kind::Xml; break;
  }
}

std::string ExtractError::display() const {
  switch (kind) {
    case Kind::Zip: return prefixed("ZIP error: ", message);
    case Kind::Io: return prefixed("IO error: ", message);
    case Kind::Xml: return prefixed("XML parse error: ", message);
    case Kind::MissingPart: return prefixed("Missing required part: ", message);
  }
  return message;
}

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
    case Kind::TextNotFound: {
      std::string out = prefixed("text not found in ", message);
      out += ": ";
      out += text;
      return out;
    }
  }
  return message;
}

}  // namespace tarnwick::core
