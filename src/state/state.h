#pragma once
// The persisted record of one user and the history entries it holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct OutFile {
  std::string source;
  std::string output;
  std::string first;
  std::string last;
  std::uint32_t pages = 0;
  std::uint32_t redactions = 0;
  std::string sha256;
  std::string request;
  std::string description;

  bool operator==(const OutFile&) const = default;
};

struct Report {
  std::string folder;
  std::string created;
  std::vector<OutFile> files;
  std::string log;
  std::string redaction_log;
  std::uint32_t pages = 0;

  bool operator==(const Report&) const = default;

  Report clone() const { return *this; }
  // Appends the compact JSON object.
  void serialize(std::string& out) const;
};

// History entries kept after a production is added.
inline constexpr std::size_t kHistoryLimit = 200;

struct State {
  std::string install_id;
  bool telemetry = true;
  std::optional<std::string> output_root;
  std::vector<Report> history;
  bool rating_asked = false;

  bool operator==(const State&) const = default;

  // Nothing when the text is not a valid State; the reason is not kept.
  static std::optional<State> parse(std::string_view text);
  // A new random install identifier; the process ends if no randomness can be had.
  static State fresh();
  // The state file's two-space indented form.
  std::string to_indented_json() const;
};

// "[" compact reports separated by "," "]".
std::string serialize_report_list(const std::vector<Report>& reports);

// A version-4 UUID text from 16 random bytes.
std::string uuid_v4_text(const unsigned char bytes[16]);

}  // namespace qm
