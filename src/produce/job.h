#pragma once
// The records of one production as the produce command receives them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/json_read.h"
#include "core/rect.h"
#include "core/result.h"

namespace qm {

struct Redaction {
  std::uint16_t page = 0;  // 0-based page of the source document
  std::vector<Rect> rects;
  std::string label;  // the reason; empty when absent

  bool operator==(const Redaction&) const = default;
  static Result<std::vector<Redaction>> deserialize_list(const json::Value& v);
};

struct JobDoc {
  std::string path;
  std::vector<Redaction> redactions;
  std::string request;
  std::string description;

  bool operator==(const JobDoc&) const = default;
  static Result<std::vector<JobDoc>> deserialize_list(const json::Value& v);
};

struct Bates {
  bool enabled = false;
  std::string prefix;
  std::uint64_t start = 0;
  std::uint64_t digits = 0;
  std::string suffix;
  std::string position;
  float size = 0;
  float margin = 0;
  std::string legend;

  bool operator==(const Bates&) const = default;
  static Result<Bates> deserialize(const json::Value& v);
};

struct Job {
  std::vector<JobDoc> docs;
  Bates bates;
  std::string out_dir;
  bool name_by_bates = false;
  std::uint16_t dpi = 0;

  bool operator==(const Job&) const = default;
  // The reader's message on failure (wrapped into the argument-error text by the command).
  static Result<Job> deserialize(const json::Value& v);
};

// Reads a list of rectangles (each an object or a four-element array).
Result<std::vector<Rect>> deserialize_rect_list(const json::Value& v);
Result<Rect> deserialize_rect(const json::Value& v);

}  // namespace qm
