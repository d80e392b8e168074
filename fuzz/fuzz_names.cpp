// The names a production gives its files, on any text: the file name of a path is one
// component (never holding '/', never "." or "..", valid UTF-8), the same whether the path
// was made text first or not; a stem is its file name
// without the last extension; a Bates label is prefix, zero-padded number and suffix; a
// produced file name is the composed name with only the reserved characters (and NUL, which
// would cut the name short) replaced, one byte for one; and the free path found for it lies
// directly inside its folder, past every taken name, and is found even when the folder's own
// path cannot be asked about.
//
// Input: a flag byte (bit 0 names by Bates; bits 1-2 how many names are taken; bits 3-5 the
// page count), a separator byte, then separated fields: source path, Bates prefix, suffix,
// digits and start (both decimal).

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/path_text.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "produce/bates.h"
#include "produce/names.h"

namespace {

namespace fs = std::filesystem;

std::uint64_t decimal(std::string_view text) {
  std::uint64_t n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

bool is_valid_utf8(std::string_view text) { return qm::lossy_utf8(text) == text; }

bool is_replaced(char c) { return c == '\0' || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos; }

// A folder of the temporary folder for the free-name checks, removed when the program ends.
class Scratch {
 public:
  Scratch() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qm-fuzz-names-XXXXXX";
    QM_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& scratch() {
  static Scratch folder;
  return folder.path();
}

void check_file_name(std::string_view path) {
  const std::string name = qm::file_name_text(path);
  QM_FUZZ_CHECK(name.find('/') == std::string::npos, "a file name holds no separator");
  QM_FUZZ_CHECK(name != "." && name != "..", "a file name is never . or ..");
  QM_FUZZ_CHECK(is_valid_utf8(name), "a file name is valid UTF-8");
  if (!name.empty() && is_valid_utf8(path)) {
    QM_FUZZ_CHECK(path.find(name) != std::string_view::npos, "a file name is a component of its path");
  }

  // A path made text first has the same file name: a separator is never part of a replaced
  // sequence.
  const std::string as_text = qm::path_text(std::string(path));
  QM_FUZZ_CHECK(is_valid_utf8(as_text) && (as_text == path) == is_valid_utf8(path), "a path as text");
  QM_FUZZ_CHECK(qm::file_name_text(as_text) == name, "a file name does not depend on other components");

  const std::string stem = qm::produce::file_stem(name);
  QM_FUZZ_CHECK(stem.find('/') == std::string::npos, "a stem holds no separator");
  QM_FUZZ_CHECK(name.substr(0, stem.size()) == stem, "a stem starts its file name");
  const std::string_view rest = std::string_view(name).substr(stem.size());
  QM_FUZZ_CHECK(rest.empty() || (rest[0] == '.' && rest.find('.', 1) == std::string_view::npos),
                "a stem drops at most the last extension");
  QM_FUZZ_CHECK(stem.empty() == name.empty(), "only an empty file name has an empty stem");
}

void check_bates_label(const std::string& label, std::uint64_t number, const qm::Bates& bates) {
  const std::string digits = std::to_string(number);
  const std::size_t width = std::max<std::size_t>(
      static_cast<std::size_t>(std::min(bates.digits, qm::produce::kMaxBatesDigits)), digits.size());
  QM_FUZZ_CHECK(label.size() == bates.prefix.size() + width + bates.suffix.size(), "a label's length");
  QM_FUZZ_CHECK(label.compare(0, bates.prefix.size(), bates.prefix) == 0, "a label starts with the prefix");
  QM_FUZZ_CHECK(label.compare(label.size() - bates.suffix.size(), bates.suffix.size(), bates.suffix) == 0,
                "a label ends with the suffix");
  const std::string_view middle = std::string_view(label).substr(bates.prefix.size(), width);
  QM_FUZZ_CHECK(middle.substr(0, width - digits.size()).find_first_not_of('0') == std::string_view::npos,
                "a number is padded with zeros");
  QM_FUZZ_CHECK(middle.substr(width - digits.size()) == digits, "a label holds the number in decimal");
}

// The name as composed before any character is replaced.
std::string composed_name(bool by_bates, const std::string& first, const std::string& last, std::uint32_t pages,
                          const std::string& source_name) {
  if (by_bates) return pages > 1 ? first + "-" + last : first;
  return qm::produce::file_stem(source_name) + " (produced)";
}

void check_output_name(const std::string& name, const std::string& composed) {
  QM_FUZZ_CHECK(name.size() == composed.size(), "replacing keeps the name's length");
  for (std::size_t i = 0; i < name.size(); ++i) {
    QM_FUZZ_CHECK(name[i] == (is_replaced(composed[i]) ? '_' : composed[i]),
                  "only the reserved characters and NUL are replaced, each by an underscore");
  }
  QM_FUZZ_CHECK(name.find('\0') == std::string::npos && name.find('/') == std::string::npos,
                "a produced name holds no NUL and no separator");
  QM_FUZZ_CHECK(!name.empty() && name != "." && name != "..", "a produced name is a name of its own");
}

// Takes `taken` names of the sequence name.pdf, name (2).pdf, ... and checks the next one is
// found directly inside the folder.
void check_unique_path(const std::string& name, unsigned taken) {
  if (name.size() > 200) return;  // the counted names must stay within the 255-byte limit
  const fs::path& folder = scratch();
  std::vector<fs::path> made;
  for (unsigned i = 0; i < taken; ++i) {
    const std::string suffix = i == 0 ? "" : " (" + std::to_string(i + 1) + ")";
    made.push_back(folder / (name + suffix + ".pdf"));
    const int fd = ::open(made.back().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    QM_FUZZ_CHECK(fd >= 0, "a produced name can be created");
    ::close(fd);
  }
  const fs::path path = qm::produce::unique_output_path(folder, name, "pdf");
  const std::string expected = name + (taken == 0 ? "" : " (" + std::to_string(taken + 1) + ")") + ".pdf";
  QM_FUZZ_CHECK(path.parent_path() == folder, "a free path lies directly inside its folder");
  QM_FUZZ_CHECK(path.filename() == expected, "a free path follows the taken ones");
  QM_FUZZ_CHECK(!fs::exists(path), "a free path is free");
  for (const fs::path& p : made) ::unlink(p.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> fields = qm::fuzz::split(text.substr(2), text[1]);
  fields.resize(std::max<std::size_t>(fields.size(), 5));

  const std::string_view source = fields[0];
  check_file_name(source);

  qm::Bates bates;
  bates.enabled = true;
  bates.prefix = std::string(fields[1]);
  bates.suffix = std::string(fields[2]);
  bates.digits = decimal(fields[3]) % 70000;
  bates.start = decimal(fields[4]);
  static constexpr std::uint32_t kPageCounts[] = {0, 1, 2, 3, 10, 65535, 65536, 0xFFFFFFFFu};
  const std::uint32_t pages = kPageCounts[(flags >> 3) & 7];
  const std::uint64_t last_number = pages > 0 ? bates.start + (pages - 1) : bates.start;
  const std::string first = qm::produce::bates_label(bates.start, bates);
  const std::string last = qm::produce::bates_label(last_number, bates);
  check_bates_label(first, bates.start, bates);
  check_bates_label(last, last_number, bates);

  const bool by_bates = flags & 1;
  const std::string source_name = qm::file_name_text(source);
  const std::string name = qm::produce::output_file_name(by_bates, first, last, pages, source_name);
  check_output_name(name, composed_name(by_bates, first, last, pages, source_name));
  check_unique_path(name, (flags >> 1) & 3);

  // A folder whose path holds a NUL byte cannot be asked about; the search must still end.
  if (source.find('\0') != std::string_view::npos) {
    const fs::path folder{std::string(source)};
    const fs::path path = qm::produce::unique_output_path(folder, "n", "pdf");
    QM_FUZZ_CHECK(path == folder / "n.pdf", "a folder that cannot be asked about gives the first name");
  }
  return 0;
}
