#pragma once
// Whether copied pages look, through the engine, as their source pages look in the reviewer's
// view: both drawn with annotations at a modest resolution, compared pixel by pixel with a
// small tolerance for the rounding of drawing the same content through a form.

#include <string>
#include <utility>
#include <vector>

namespace qm::copy {

// For each pair (source page, clean page), 0-based: whether they look alike. False for every
// pair when the engine is not bound or cannot open either document or page.
std::vector<bool> pages_look_alike(const std::string& source_pdf, const std::string& clean_pdf,
                                   const std::vector<std::pair<int, int>>& pairs);

}  // namespace qm::copy
