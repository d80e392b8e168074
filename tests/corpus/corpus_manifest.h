#pragma once
// The robustness corpus and what its manifest says about each file.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace qm::test {

struct CorpusFile {
  std::string file;
  std::string category;
  bool expected_to_open = false;  // qpdf or poppler opens it (with its password)
  std::string password;           // raw UTF-8; empty when none is needed
  std::string check_detail;

  std::filesystem::path path() const;
};

// Test output names the file, not the record's bytes.
inline void PrintTo(const CorpusFile& f, std::ostream* os) { *os << f.file; }

std::filesystem::path corpus_dir();

// Every row of MANIFEST.tsv, in its order.
std::vector<CorpusFile> load_corpus_manifest();

// A test name made of the file name's letters and digits.
std::string corpus_test_name(const std::string& file);

}  // namespace qm::test
