/*
 * Supports the benchmarks: it makes and removes scratch folders, reads and resets the process's
 * peak memory from /proc, binds the PDF engine, and writes PDFs to benchmark against.
 * write_text_document builds dense text pages through the engine, while write_stamp_sheet reads a
 * book's page sizes and writes raw PDF objects for a matching stamp sheet. The engine must be
 * bound before either writer runs, which TextDocumentFolder does for its own document.
 */
#include "bench_document.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/panic.h"
#include "core/paths.h"
#include "pdf/engine_document.h"
#include "pdf/pdfium_binding.h"
#include "support/raw_pdf.h"

namespace qm::bench {

ScratchFolder::ScratchFolder(const std::string& name) {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer, and
  // path_ is taken only after it succeeds.
  std::string pattern = (temp_dir() / ("qm-" + name + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) fatal("cannot make the benchmark folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload keeps remove_all from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void reset_peak_memory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The value is in kB after the "VmHWM:" prefix; stod skips the spaces and stops at " kB", so
    // "VmHWM:   204800 kB" gives 200 MiB.
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

void bind_engine() {
  if (!pdf::init(std::nullopt).ok()) fatal("cannot bind the PDF engine");
}

void write_text_document(const std::filesystem::path& file, const TextPages& layout, const LineText& text) {
  const pdf::Engine& eng = pdf::engine();
  auto doc = pdf::EngineDocument::create();
  auto font = doc->load_standard_font("Helvetica");
  for (int p = 0; p < layout.pages; ++p) {
    auto page = doc->append_page(612, 792);
    for (int i = 0; i < layout.lines; ++i) {
      auto object = eng.FPDFPageObj_CreateTextObj(doc->handle(), *font, 9);
      eng.FPDFText_SetText(object, reinterpret_cast<pdf::FPDF_WIDESTRING>(text(p, i)));
      eng.FPDFPageObj_Transform(object, 1, 0, 0, 1, 36, layout.top - layout.leading * i);
      page->insert_object(object);
    }
    // The inserted objects reach the page's content only when it is generated, once per page after
    // all its lines.
    if (!page->generate_content().ok()) fatal("cannot build the benchmark document");
  }
  std::ofstream out(file, std::ios::binary);
  auto saved = doc->save_copy([&](const std::uint8_t* data, std::size_t size) -> Result<void> {
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return {};
  });
  if (!saved.ok()) fatal("cannot save the benchmark document");
}

TextDocumentFolder::TextDocumentFolder(const std::string& name, const TextPages& layout, const LineText& text)
    : folder(name) {
  // By the body the folder and the pdf path already exist, since members are initialised first.
  bind_engine();
  write_text_document(pdf, layout, text);
}

void write_stamp_sheet(const std::filesystem::path& book, const std::filesystem::path& sheet) {
  auto doc = pdf::open_document(book.string());
  if (!doc.ok()) fatal("cannot open the book to stamp");
  // Vector index k becomes object k + 1, so the Pages tree at index 1 (object 2) stays empty until
  // every kid is known.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int i = 0; i < doc->page_count(); ++i) {
    auto page = pdf::load_page(*doc, i);
    if (!page.ok()) fatal("cannot load a page of the book to stamp");
    char text[160];
    // The label sits 80 pt left of the right edge and 18 pt up; page 0 reads QM000001.
    std::snprintf(text, sizeof text, "BT /F1 10 Tf %.2f 18 Td (QM%06d) Tj ET", page->width() - 80, i + 1);
    const std::string content = text;
    // After this push, size() is the content stream's object number, which the page's /Contents
    // takes; the first page uses 4 and is itself 5.
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    char box[200];
    std::snprintf(box, sizeof box,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %.2f %.2f] /Resources << /Font << /F1 3 0 R >> >> "
                  "/Contents %zu 0 R >>",
                  page->width(), page->height(), objects.size());
    objects.push_back(box);
    kids += std::to_string(objects.size()) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(doc->page_count()) + " >>";
  std::ofstream(sheet, std::ios::binary) << test::assemble_pdf(objects);
}

}  // namespace qm::bench
