#pragma once
// What a produced file must not carry over from its source, read from the structure qpdf
// reports for it (`qpdf --json`, version 2): document information, XMP metadata (of the
// document or of any page or object), outlines, attachments, interactive forms, JavaScript
// and other actions, and annotations.

#include <filesystem>
#include <string>
#include <vector>

#include "core/json_read.h"

namespace qm::test {

// The structure of the PDF at `path` as qpdf reports it, without stream data; a failure
// message in `error` when qpdf could not read it.
struct QpdfJson {
  json::Value json;
  std::string error;
};
QpdfJson qpdf_json(const std::filesystem::path& path);

// Each thing found that a produced file must not hold, as "where: what" lines; empty when
// there is none.
std::vector<std::string> carried_over(const json::Value& qpdf_json);

}  // namespace qm::test
