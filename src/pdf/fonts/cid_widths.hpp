// Two small tests on composite fonts, shared by the page scan and the font
// maps: whether the CIDs a descendant font lists in /W look like Unicode code
// points, and which embedded font program a font descriptor names.
#pragma once

#include <optional>

#include "pdf/load/qpdf_document.hpp"

namespace tarnwick::pdf::fonts {

// True when the median of the CIDs listed by the descendant font's /W array
// (held directly, not by reference) is above 64. CIDs are counted in 65,536
// buckets, so huge ranges cost no more than small ones.
bool w_cids_look_like_unicode(const Object& descendant);

// `font_file2` when given (the caller passes it when /FontFile2 is a
// reference), else the descriptor's /FontFile3 when that is a reference.
std::optional<ObjectKey> font_file_of(std::optional<ObjectKey> font_file2,
                                      const Object& descriptor);

}  // namespace tarnwick::pdf::fonts
