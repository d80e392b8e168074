/*
 * Reads the corpus manifest, a tab-separated table in the directory fixed at build time, into one
 * record per row in file order, and turns file names into test names.
 */
#include "corpus/corpus_manifest.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qm::test {

std::filesystem::path corpus_dir() { return QM_CORPUS_DIR; }

std::filesystem::path CorpusFile::path() const { return corpus_dir() / file; }

std::vector<CorpusFile> load_corpus_manifest() {
  std::ifstream in(corpus_dir() / "MANIFEST.tsv");
  if (!in) throw std::runtime_error("cannot read the corpus manifest in " + corpus_dir().string());
  std::vector<CorpusFile> files;
  std::string line;
  // The first line is the header and is dropped; an empty manifest gives no records.
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream row(line);
    std::string cell;
    while (std::getline(row, cell, '\t')) cells.push_back(cell);
    while (cells.size() < 11) cells.emplace_back();
    CorpusFile f;
    f.file = cells[0];
    f.expected_to_open = cells[7] == "yes";
    f.category = cells[8];
    f.password = cells[9];
    f.check_detail = cells[10];
    files.push_back(std::move(f));
  }
  return files;
}

std::string corpus_test_name(const std::string& file) {
  std::string name;
  for (char c : file) {
    // Only ASCII letters and digits are kept: "a-b.pdf" becomes "a_b_pdf".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name.push_back(keep ? c : '_');
  }
  return name;
}

}  // namespace qm::test
