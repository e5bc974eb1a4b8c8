// Document creation from Markdown: parse the text in the system's dialect,
// then write the package that `format` names ("docx", "xlsx" or "pptx", with
// or without a leading ".", trimmed, in any ASCII case). The writer is chosen
// by `format` alone, so Markdown of another kind gives a package without
// content. Runs on the calling thread, touches no shared state, and returns
// either the whole package or nothing.
#pragma once

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace tarnwick::markdown {

// The package bytes, or the message the caller reports:
//   "failed to parse markdown: {}" (checked first, whatever `format` is),
//   "format must be one of: docx, xlsx, pptx (got {})" with `format` as given,
//   or the writer's DocxError / ExtractError text.
Result<std::string, std::string> create_document_from_markdown(std::string_view markdown,
                                                               std::string_view format);

}  // namespace tarnwick::markdown
