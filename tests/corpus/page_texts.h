#pragma once
// The words of a file's pages as a second reader (pdftotext) finds them within each page's
// crop box, and the comparison of a copied page's words with its source page's.

#include <filesystem>
#include <string>
#include <vector>

namespace qm::test {

using PageWords = std::vector<std::string>;

struct PageTexts {
  std::vector<PageWords> pages;  // the first pages' words, in content order
  std::string error;             // why pdftotext gave none; empty when it did
};

// The words of the first `count` pages of the file at `path`.
PageTexts read_page_texts(const std::filesystem::path& path, int count);

// Writes the file at `from` again without any page's annotations, so that only what the pages'
// contents draw is read.
void write_without_annotations(const std::filesystem::path& from, const std::filesystem::path& to);

// Empty when the copied page reads as its source page, word for word, once the stamp the
// production added (`stamp`, one word) is taken out; otherwise where they first part.
// `flattened`: the copy also drew the source page's printing annotations after its content,
// so words may follow the source's.
std::string text_difference(const PageWords& source, PageWords copy, const std::string& stamp, bool flattened);

}  // namespace qm::test
