#include "corpus/page_texts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <chrono>

#include "corpus/tool_run.h"

namespace qm::test {

namespace {

std::string unescaped(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [entity, c] : kEntities) {
      if (text.substr(i, entity.size()) == entity) {
        plain += c;
        i += entity.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) plain += text[i++];
  }
  return plain;
}

std::string joined(const PageWords& words, std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < std::min(words.size(), from + count); ++i)
    text += (text.empty() ? "" : " ") + words[i];
  return text;
}

}  // namespace

PageTexts read_page_texts(const std::filesystem::path& path, int count) {
  PageTexts texts;
  // The word list (-bbox) is the only output that leaves out what lies outside the crop box,
  // which is all a copied page keeps; content order (-raw) rather than the reader's layout
  // guess, which the stamp's own line could change.
  const ToolRun run = run_tool(
      {"pdftotext", "-q", "-raw", "-bbox", "-cropbox", "-f", "1", "-l", std::to_string(count), path.string(), "-"},
      std::chrono::seconds(120));
  if (!run.started || run.timed_out || run.exit_code != 0) {
    texts.error = "pdftotext " + (run.timed_out ? std::string("ran out of time") : "failed: " + run.err);
    return texts;
  }
  const std::string& out = run.out;
  std::size_t at = out.find("<body>");
  while (at != std::string::npos) {
    const std::size_t page = out.find("<page ", at);
    const std::size_t word = out.find("<word ", at);
    if (page == std::string::npos && word == std::string::npos) break;
    if (word == std::string::npos || page < word) {
      texts.pages.emplace_back();
      at = page + 1;
      continue;
    }
    const std::size_t open_end = out.find('>', word);
    const std::size_t close = out.find("</word>", open_end);
    if (open_end == std::string::npos || close == std::string::npos || texts.pages.empty()) break;
    texts.pages.back().push_back(unescaped(std::string_view(out).substr(open_end + 1, close - open_end - 1)));
    at = close;
  }
  return texts;
}

void write_without_annotations(const std::filesystem::path& from, const std::filesystem::path& to) {
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.processFile(from.string().c_str());
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    page.getObjectHandle().removeKey("/Annots");
  }
  QPDFWriter writer(pdf, to.string().c_str());
  writer.write();
}

std::string text_difference(const PageWords& source, PageWords copy, const std::string& stamp, bool flattened) {
  // The stamp is drawn last. On a page too small for it, the crop box cuts it: then only a
  // piece of it (where it begins or ends) or nothing of it is read.
  const auto stamp_at = std::find(copy.rbegin(), copy.rend(), stamp);
  if (stamp_at != copy.rend()) {
    copy.erase(std::next(stamp_at).base());
  } else if (!copy.empty() && (stamp.starts_with(copy.back()) || stamp.ends_with(copy.back()))) {
    copy.pop_back();
  }
  if (flattened && copy.size() > source.size()) copy.resize(source.size());
  if (copy == source) return {};
  const std::size_t at = std::mismatch(source.begin(), source.end(), copy.begin(), copy.end()).first - source.begin();
  const std::size_t from = at < 3 ? 0 : at - 3;
  constexpr std::size_t kShown = 12;
  return "text differs from word " + std::to_string(at + 1) + " (" + std::to_string(source.size()) + " words, " +
         std::to_string(copy.size()) + " in the copy): source \"" + joined(source, from, kShown) + "\", copy \"" +
         joined(copy, from, kShown) + "\"";
}

}  // namespace qm::test
