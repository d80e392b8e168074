#pragma once
// Where an inline image's data ends. The engine reads unfiltered data by its stated size
// (rows rounded up to whole bytes) and filtered data to the end of what its first filter
// decodes, then passes over what follows up to the next EI it reads as a word; the content
// parser stops at the first "EI" that looks like one. Content is followed only where both
// agree: where the engine's end can be found in the parser's data, and what lies between
// cannot be read as anything but words that are not EI.

#include <qpdf/QPDFObjectHandle.hh>

#include <string>
#include <vector>

namespace qm::copy {

// `dict` holds the key and value operands between BI and ID; `data` is the parser's image
// data; `resources` resolve a named colour space. True when the engine ends the image where
// the parser did.
bool inline_image_reads_alike(const std::vector<QPDFObjectHandle>& dict, const std::string& data,
                              QPDFObjectHandle resources);

}  // namespace qm::copy
