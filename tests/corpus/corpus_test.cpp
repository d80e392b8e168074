// Every file of the robustness corpus through the document commands and a production, each
// call in a child runner process under time and memory limits: every call answers exactly
// once, with a result of the right form or one of the commands' own error texts, and the
// runner ends cleanly. For every file that opens, the produced file is then audited: the
// redacted page holds no text of its source page and the file carries nothing else of the
// source (document information, metadata, outline, attachments, forms, scripts).

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "corpus/corpus_exceptions.h"
#include "corpus/corpus_manifest.h"
#include "corpus/engine_reading.h"
#include "corpus/leak_audit.h"
#include "corpus/limited_runner.h"
#include "corpus/tool_run.h"
#include "support/test_support.h"

namespace qm::test {
namespace {

// Pages read and drawn per file: enough to reach past a broken first page, few enough to keep
// the whole corpus within minutes under the sanitizers.
constexpr int kPageCap = 3;
constexpr int kImageWidth = 1000;
constexpr const char* kPasswordText = "This PDF is password-protected. Remove the password and open it again.";
constexpr const char* kUnknownEngineError = "PdfiumLibraryInternalError(\n    Unknown,\n)";

// The production's own texts, which must be the only text on the redacted page.
constexpr const char* kBatesPrefix = "QMC";
constexpr const char* kBatesFirst = "QMC000001";
constexpr const char* kLegend = "CONFIDENTIAL";
constexpr const char* kReason = "Withheld";

bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

bool is_open_error(const std::string& e) {
  return e == kPasswordText || (starts_with(e, "Could not open this PDF (") && ends_with(e, ")."));
}

// The texts a page command may answer for a file that opened.
bool is_page_error(const std::string& e) {
  return e == "PageIndexOutOfBounds" || e == kUnknownEngineError || e == "ImageError" ||
         starts_with(e, "JPEG encoding failed: ");
}

// Width and height from a JPEG's frame header; {0, 0} when there is none.
std::pair<int, int> jpeg_size(const std::vector<std::uint8_t>& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return {0, 0};
  std::size_t i = 2;
  while (i + 9 < b.size()) {
    if (b[i] != 0xFF) return {0, 0};
    const std::uint8_t marker = b[i + 1];
    const std::size_t length = (b[i + 2] << 8) | b[i + 3];
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) return {(b[i + 7] << 8) | b[i + 8], (b[i + 5] << 8) | b[i + 6]};
    i += 2 + length;
  }
  return {0, 0};
}

// The words of a page that the production did not write itself, joined by spaces. Its own
// texts (stamp, legend, reason) are cut only at the page's or a box's edge, so a piece of one
// is where it begins or ends ("1" of a stamp pushed off a tiny page); a leaked "0" or "it" is
// neither.
std::string foreign_text(const std::vector<std::string>& words) {
  std::string foreign;
  for (const std::string& w : words) {
    bool own = false;
    for (const char* text : {kBatesFirst, kLegend, kReason}) {
      const std::string_view t(text);
      own = own || (!w.empty() && (t.starts_with(w) || t.ends_with(w)));
    }
    if (!own) foreign += (foreign.empty() ? "" : " ") + w;
  }
  return foreign;
}

std::string describe(const CallOutcome& o) { return o.answered() ? o.answer.dump() : o.detail; }

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

json::Value produce_job(const std::string& path, const std::filesystem::path& out_dir) {
  const json::Value redaction = {{"page", 0},
                                 {"rects", json::Value::array({{{"x", 0.1}, {"y", 0.1}, {"w", 0.6}, {"h", 0.3}}})},
                                 {"label", kReason}};
  const json::Value bates = {{"enabled", true}, {"prefix", kBatesPrefix}, {"start", 1},
                             {"digits", 6},     {"suffix", ""},           {"position", "br"},
                             {"size", 10},      {"margin", 18},           {"legend", kLegend}};
  return {{"docs", json::Value::array({{{"path", path}, {"redactions", json::Value::array({redaction})}}})},
          {"bates", bates},
          {"out_dir", out_dir.string()},
          {"name_by_bates", false},
          {"dpi", 150}};
}

// What the run of one file found out.
struct FileRun {
  std::string open_error;  // empty when the file opened
  std::size_t pages = 0;
  std::string produced;  // the produced PDF, when the production succeeded
  bool produced_pages = false;
  bool contained = false;  // every call answered and the runner ended cleanly
};

class Corpus : public ::testing::TestWithParam<CorpusFile> {
 protected:
  // Fails the test unless the call answered with a result or a text that is not an abnormal
  // end of its task; gives whether it answered.
  bool answered(const std::string& what, const CallOutcome& o) {
    slowest_ = std::max(slowest_, o.took);
    EXPECT_TRUE(o.answered()) << what << ": " << describe(o);
    if (o.answered() && o.kind == CallOutcome::Kind::kError) {
      const std::string e = o.error();
      EXPECT_FALSE(starts_with(e, "task ")) << what << " ended abnormally: " << e;
    }
    return o.answered();
  }

  // A command on a file that did not open answers that file's open error.
  void expect_open_error(const std::string& what, const CallOutcome& o, const std::string& open_error) {
    EXPECT_EQ(o.kind == CallOutcome::Kind::kError ? o.error() : o.answer.dump(), open_error) << what;
  }

  // Every command on the file at `path`, in one runner under the limits.
  FileRun exercise(const std::string& path, const std::filesystem::path& work);

  // The produced file holds nothing of the source but its unredacted pages.
  void audit(const FileRun& run, const std::filesystem::path& work);

  std::chrono::milliseconds slowest_{0};
};

FileRun Corpus::exercise(const std::string& path, const std::filesystem::path& work) {
  FileRun run;
  const RunLimits limits = default_limits();
  LimitedRunner runner(work / "runner", limits);

  const CallOutcome info = runner.call("doc_info", {{"path", path}});
  if (!answered("doc_info", info)) return run;
  if (info.kind == CallOutcome::Kind::kError) {
    run.open_error = info.error();
    EXPECT_TRUE(is_open_error(run.open_error)) << "doc_info: " << run.open_error;
  } else {
    EXPECT_EQ(info.kind, CallOutcome::Kind::kOk) << describe(info);
    const json::Value& d = info.ok();
    EXPECT_TRUE(d.is_object() && d.at("path") == path && d.at("pages").is_array() && d.at("scanned").is_boolean() &&
                d.at("bytes") == std::filesystem::file_size(path))
        << d.dump();
    for (const json::Value& size : d.at("pages")) {
      EXPECT_TRUE(size.is_object() && size.size() == 2 && size.at("w").is_number() && size.at("h").is_number())
          << size.dump();
    }
    run.pages = d.at("pages").size();
  }

  // A file that did not open answers the same text to every command.
  const std::size_t to_read = run.open_error.empty() ? std::min<std::size_t>(run.pages, kPageCap) : 1;
  for (std::size_t page = 0; page < to_read; ++page) {
    const std::string at = " of page " + std::to_string(page);
    const CallOutcome words = runner.call("page_words", {{"path", path}, {"page", page}});
    if (!answered("page_words" + at, words)) return run;
    if (!run.open_error.empty()) {
      expect_open_error("page_words" + at, words, run.open_error);
    } else if (words.kind == CallOutcome::Kind::kError) {
      EXPECT_TRUE(is_page_error(words.error())) << "page_words" << at << ": " << words.error();
    } else {
      EXPECT_EQ(words.kind, CallOutcome::Kind::kOk) << describe(words);
      EXPECT_TRUE(words.ok().is_array()) << describe(words);
      for (const json::Value& w : words.ok()) {
        EXPECT_TRUE(w.is_object() && w.at("t").is_string() && !w.at("t").get<std::string>().empty() &&
                    w.at("r").is_object())
            << w.dump();
      }
    }

    const CallOutcome image = runner.call("page_image", {{"path", path}, {"page", page}, {"width", kImageWidth}});
    if (!answered("page_image" + at, image)) return run;
    if (!run.open_error.empty()) {
      expect_open_error("page_image" + at, image, run.open_error);
    } else if (image.kind == CallOutcome::Kind::kError) {
      EXPECT_TRUE(is_page_error(image.error())) << "page_image" << at << ": " << image.error();
    } else {
      EXPECT_EQ(image.kind, CallOutcome::Kind::kBytes) << describe(image);
      const auto [w, h] = jpeg_size(runner.last_bytes());
      EXPECT_GT(w, 0) << "page_image" << at << " is no JPEG";
      EXPECT_LE(w, kImageWidth) << "page_image" << at;
      EXPECT_GT(h, 0) << "page_image" << at;
    }
  }

  if (run.open_error.empty() && run.pages > limits.whole_document_pages) {
    RecordProperty("whole_document_calls", "skipped in this build: " + std::to_string(run.pages) + " pages");
    const std::string ended = runner.finish();
    EXPECT_TRUE(ended.empty()) << "the runner: " << ended;
    run.contained = ended.empty();
    return run;
  }

  const json::Value kinds = {"ssn", "email", "phone", "card", "account", "ein", "dob", "date", "address"};
  const CallOutcome scan = runner.call("scan", {{"path", path}, {"kinds", kinds}, {"terms", {"the"}}});
  if (!answered("scan", scan)) return run;
  if (!run.open_error.empty()) {
    expect_open_error("scan", scan, run.open_error);
  } else if (scan.kind == CallOutcome::Kind::kError) {
    EXPECT_TRUE(scan.error() == kUnknownEngineError || ends_with(scan.error(), "a scan handles at most 65536."))
        << "scan: " << scan.error();
  } else {
    EXPECT_TRUE(scan.kind == CallOutcome::Kind::kOk && scan.ok().is_array()) << describe(scan);
    for (const json::Value& hit : scan.ok()) {
      EXPECT_TRUE(hit.is_object() && hit.at("page").is_number_unsigned() && hit.at("page") < run.pages &&
                  hit.at("rects").is_array() && !hit.at("rects").empty())
          << hit.dump();
    }
  }

  const std::filesystem::path out_dir = work / "out";
  const CallOutcome produced = runner.call("produce", {{"job", produce_job(path, out_dir)}});
  if (!answered("produce", produced)) return run;
  if (!run.open_error.empty()) {
    expect_open_error("produce", produced, run.open_error);
  } else if (produced.kind == CallOutcome::Kind::kError) {
    const std::string e = produced.error();
    EXPECT_TRUE(e == kUnknownEngineError || starts_with(e, "JPEG encoding failed: ")) << "produce: " << e;
  } else {
    const json::Value& report = produced.ok();
    EXPECT_TRUE(report.is_object() && report.at("files").is_array() && report.at("files").size() == 1)
        << describe(produced);
    if (report.is_object() && report.at("files").is_array() && report.at("files").size() == 1) {
      const json::Value& file = report.at("files")[0];
      EXPECT_EQ(file.at("pages"), run.pages) << "the production and doc_info count different pages";
      run.produced = file.at("output").get<std::string>();
      run.produced_pages = file.at("pages") != 0;
    }
  }

  if (run.produced_pages) {
    // The engine's reading of the produced redacted page: the production's own words only.
    const CallOutcome words = runner.call("page_words", {{"path", run.produced}, {"page", 0}});
    if (answered("page_words of the produced file", words)) {
      EXPECT_EQ(words.kind, CallOutcome::Kind::kOk) << "page_words of the produced file: " << describe(words);
    }
    if (words.kind == CallOutcome::Kind::kOk) {
      std::vector<std::string> texts;
      for (const json::Value& w : words.ok()) texts.push_back(w.at("t").get<std::string>());
      EXPECT_EQ(foreign_text(texts), "") << "the engine reads source text on the redacted page of the produced file";
    }
  }

  const std::string ended = runner.finish();
  EXPECT_TRUE(ended.empty()) << "the runner: " << ended;
  run.contained = ended.empty();
  return run;
}

void Corpus::audit(const FileRun& run, const std::filesystem::path& work) {
  const std::string& produced = run.produced;
  const QpdfJson structure = qpdf_json(produced);
  ASSERT_TRUE(structure.error.empty()) << structure.error;
  for (const std::string& found : carried_over(structure.json)) {
    ADD_FAILURE() << "the produced file carries " << found;
  }

  if (!run.produced_pages) return;
  const std::string text_file = (work / "page1.txt").string();
  const ToolRun text = run_tool({"pdftotext", "-q", "-f", "1", "-l", "1", "-enc", "UTF-8", produced, text_file},
                                std::chrono::seconds(60));
  ASSERT_TRUE(text.started && text.exit_code == 0) << "pdftotext failed on the produced file: " << text.err;
  std::ifstream in(text_file, std::ios::binary);
  const std::string page_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(foreign_text(split_words(page_text)), "")
      << "pdftotext finds source text on the redacted page of the produced file";
}

// Whether the pages of a file listed with a password can be read only with it, as qpdf sees
// it. Files that encrypt only their attachments, or whose user password is empty, open
// without one.
bool pages_need_password(const CorpusFile& file) {
  // qpdf answers 3 for an encrypted file that opens without a password. Damaged files that
  // qpdf cannot even find the encryption of still count as needing one.
  const ToolRun required = run_tool({"qpdf", "--requires-password", file.path().string()}, std::chrono::seconds(60));
  if (required.exit_code == 3) return false;
  const ToolRun shown = run_tool({"qpdf", "--show-encryption", "--password=" + file.password, file.path().string()},
                                 std::chrono::seconds(60));
  const bool streams_clear = shown.out.find("stream encryption method: none") != std::string::npos;
  const bool strings_clear = shown.out.find("string encryption method: none") != std::string::npos;
  return !(streams_clear && strings_clear);
}

// Writes the decrypted form of an encrypted corpus file, made with its listed password.
std::string decrypted_copy(const CorpusFile& file, const std::filesystem::path& work) {
  const std::string copy = (work / ("decrypted-" + file.file)).string();
  const ToolRun run = run_tool({"qpdf", "--password=" + file.password, "--decrypt", file.path().string(), copy},
                               std::chrono::seconds(60));
  // qpdf exits with 3 when it wrote the file with warnings.
  if (!run.started || (run.exit_code != 0 && run.exit_code != 3)) return {};
  return copy;
}

// A file without a password opens when the manifest says it does, unless it is listed with why
// the engine reads it otherwise.
void expect_opening_as_listed(const CorpusFile& file, const FileRun& run) {
  const bool opened = run.open_error.empty();
  const std::string outcome = opened ? "opened" : run.open_error;
  if (const auto why = file.expected_to_open ? why_not_opened(file.file) : why_opened(file.file)) {
    EXPECT_EQ(opened, !file.expected_to_open) << "listed as opening otherwise than the manifest says (" << *why
                                              << "), yet doc_info: " << outcome << ": take it off the list";
    return;
  }
  EXPECT_EQ(opened, file.expected_to_open)
      << "the manifest expects the file " << (file.expected_to_open ? "to open" : "not to open")
      << "; doc_info: " << outcome;
}

TEST_P(Corpus, EveryCallAnswersOnceWithinLimitsAndNothingLeaks) {
  const CorpusFile& file = GetParam();
  TempDir work;

  FileRun run = exercise(file.path().string(), work / "source");
  if (run.contained) {
    EXPECT_EQ(check_engine_reading(file.path().string(), kPageCap), run.open_error)
        << "the engine in this program and the commands open the file differently";
  }
  if (file.password.empty()) expect_opening_as_listed(file, run);
  if (!file.password.empty()) {
    if (pages_need_password(file)) {
      EXPECT_EQ(run.open_error, kPasswordText) << "a file that needs its password must answer the password text";
    } else {
      EXPECT_EQ(run.open_error, "") << "a file whose pages are readable without its password must open";
    }
  }
  if (!run.produced.empty()) audit(run, work.path());

  // The app never asks for a password, so what such a file holds is reached only through its
  // decrypted form: it goes through the same run.
  if (!file.password.empty()) {
    const std::string copy = decrypted_copy(file, work.path());
    ASSERT_FALSE(copy.empty()) << "qpdf could not decrypt the file with its listed password";
    SCOPED_TRACE("decrypted with its password");
    FileRun decrypted = exercise(copy, work / "decrypted");
    EXPECT_TRUE(decrypted.open_error.empty()) << "the decrypted copy: " << decrypted.open_error;
    if (decrypted.contained) {
      EXPECT_EQ(check_engine_reading(copy, kPageCap), decrypted.open_error);
    }
    if (!decrypted.produced.empty()) audit(decrypted, work.path());
  }

  RecordProperty("slowest_call_ms", static_cast<int>(slowest_.count()));
  RecordProperty("opened", run.open_error.empty() ? "yes" : run.open_error);
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(load_corpus_manifest()),
                         [](const ::testing::TestParamInfo<CorpusFile>& param_info) {
                           return corpus_test_name(param_info.param.file);
                         });

}  // namespace
}  // namespace qm::test
