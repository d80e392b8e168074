#include "produce/production.h"

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <optional>

#include "copy/copied_pages.h"
#include "core/file_write.h"
#include "core/json_write.h"
#include "core/path_text.h"
#include "core/sha256.h"
#include "core/text.h"
#include "pdf/engine_document.h"
#include "produce/bates.h"
#include "produce/burn_geometry.h"
#include "produce/burn_in.h"
#include "produce/csv_log.h"
#include "produce/engine_layout.h"
#include "produce/names.h"
#include "produce/new_file.h"
#include "produce/output_pdf.h"
#include "produce/page_plan.h"
#include "produce/picture_pipeline.h"
#include "produce/redaction_log.h"
#include "produce/stamp.h"

namespace qm::produce {

namespace fs = std::filesystem;

std::string ProduceProgress::to_json() const {
  std::string out;
  json::Writer(out)
      .begin_object()
      .key("file")
      .u64(file)
      .key("files")
      .u64(files)
      .key("page")
      .u64(page)
      .key("pages")
      .u64(pages)
      .end_object();
  return out;
}

namespace {

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

struct Run {
  const Job& job;
  const ProgressSink& progress;
  const ProduceOptions& options;
  fs::path folder;
  std::uint32_t total_pages = 0;
  float resolution = 0;
  bool by_bates = false;
  std::uint64_t number = 0;  // the running Bates number
  std::uint32_t finished = 0;
  std::uint64_t document = 0;
  std::string redaction_log;
  std::vector<OutFile> files;
};

// One document being produced: its pages' plan, the engine's layout of what is written on
// the pages and the document that collects them.
struct DocumentRun {
  const JobDoc& doc;
  pdf::EngineDocument& source;
  std::vector<PagePlan> pages;
  EngineLayout layout;
  OutputPdf output;
  std::string source_name;
  int copied = 0;  // pages of the clean copy used so far
};

// Marks the pages the engine shows with no area. A page whose size the engine cannot tell is
// left to fail where the production reaches it.
void mark_pages_without_area(std::vector<PagePlan>& pages, pdf::EngineDocument& source) {
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pdf::FS_SIZEF size{};
    if (pdf::engine().FPDF_GetPageSizeByIndexF(source.handle(), static_cast<int>(i), &size)) {
      pages[i].no_area = !(size.width > 0 && size.height > 0);
    }
  }
}

// A page that is not burned in: its copy, or a page of no area.
Result<void> add_unburned_page(Run& run, DocumentRun& d, int index, const PagePlan& page, const std::string& label) {
  // A source page the engine cannot find ends the production, copied or not: the reviewer
  // never saw it.
  pdf::FS_SIZEF size{};
  if (!pdf::engine().FPDF_GetPageSizeByIndexF(d.source.handle(), index, &size)) {
    QM_TRY(missing, pdf::load_page(d.source, index));
  }
  if (page.no_area) {
    // Nothing of it is shown, not even its stamp.
    if (page.in_clean_copy) {
      d.output.skip_copied_page();
      ++d.copied;
    }
    return d.output.add_page_without_area();
  }
  std::vector<PlacedStamp> stamps;
  if (run.job.bates.enabled) {
    QM_TRY(placed, d.layout.copied_page_stamps(d.copied, run.job.bates, label));
    stamps = std::move(placed);
  }
  ++d.copied;
  return d.output.add_copied_page(stamps);
}

Result<void> add_burned_page(Run& run, DocumentRun& d, const BurnedPicture& picture, const PagePlan& page,
                             const std::string& label) {
  QM_TRY(reasons, d.layout.reasons(page.redactions, picture.width, picture.height));
  std::vector<PlacedStamp> stamps;
  if (run.job.bates.enabled) {
    QM_TRY(placed, d.layout.burned_page_stamps(picture.width, picture.height, run.job.bates, label));
    stamps = std::move(placed);
  }
  return d.output.add_burned_page(page_picture(picture), reasons, stamps);
}

// Writes the assembled document under its name and records it.
Result<void> write_document(Run& run, DocumentRun& d, std::uint64_t first_number, std::uint32_t produced) {
  const auto page_count = static_cast<std::uint32_t>(d.pages.size());
  const std::string first = bates_label(first_number, run.job.bates);
  // The number of the document's last page; a document of no pages ends where it began.
  const std::string last = bates_label(produced > 0 ? first_number + (produced - 1) : first_number, run.job.bates);
  Sha256Builder digest;
  // A failure of the assembly itself is no failure to write the file and says so alone.
  std::optional<std::string> unassembled;
  const NewFile written =
      write_new_file(run.folder, output_file_name(run.by_bates, first, last, page_count, d.source_name), "pdf",
                     [&](const ByteSink& sink) {
                       bool sink_failed = false;
                       Result<void> assembled = d.output.write([&](std::string_view bytes) -> Result<void> {
                         digest.add(bytes);
                         Result<void> put = sink(bytes);
                         sink_failed = !put.ok();
                         return put;
                       });
                       if (!assembled.ok() && !sink_failed) unassembled = assembled.error();
                       return assembled;
                     });
  if (unassembled) return fail(*unassembled);
  if (!written.written.ok()) return fail(cannot_write_message(written.path, written.written.error()));
  ++run.document;

  OutFile file;
  file.source = d.doc.path;
  file.output = path_text(written.path);
  file.first = first;
  file.last = last;
  file.pages = page_count;
  file.redactions = static_cast<std::uint32_t>(d.doc.redactions.size());
  file.sha256 = hex_digest(digest.finish());
  file.request = std::string(trim_unicode(d.doc.request));
  file.description = std::string(trim_unicode(d.doc.description));
  run.files.push_back(std::move(file));
  return {};
}

Result<void> produce_document(Run& run, const JobDoc& doc) {
  QM_TRY(source, pdf::open_document(doc.path));
  std::vector<PagePlan> pages = plan_pages(doc, source.page_count());
  mark_pages_without_area(pages, source);
  QM_TRY(copies, copy::plan_copies(source, copy_requests(pages)));
  mark_pictures(pages, copies);
  // Both read the clean copy where it is, so it stays here until the document is written.
  QM_TRY(layout, EngineLayout::create(copies.clean_pdf));
  QM_TRY(output, OutputPdf::start(copies.clean_pdf, run.folder));
  DocumentRun d{doc, source, std::move(pages), std::move(layout), std::move(output), file_name_text(doc.path)};
  PicturePipeline pictures(source, pictured_pages(d.pages), run.resolution, run.options.pictures_ahead);

  const std::uint64_t first_number = run.number;
  std::uint32_t produced = 0;
  for (std::size_t i = 0; i < d.pages.size(); ++i) {
    const int index = static_cast<int>(i);
    const PagePlan& page = d.pages[i];
    const std::string label = bates_label(run.number, run.job.bates);
    if (page.picture) {
      QM_TRY(picture, pictures.next(index));
      QM_TRY_VOID(add_burned_page(run, d, picture, page, label));
    } else {
      QM_TRY_VOID(add_unburned_page(run, d, index, page, label));
    }
    add_redaction_log_rows(run.redaction_log, page.redactions, label, d.source_name, static_cast<std::uint32_t>(i) + 1);
    ++run.finished;
    if (run.progress) run.progress({run.document, run.job.docs.size(), run.finished, run.total_pages});
    ++run.number;
    ++produced;
  }
  return write_document(run, d, first_number, produced);
}

std::string production_log(const std::vector<OutFile>& files) {
  std::string log(kProductionLogHeader);
  for (const OutFile& f : files) {
    const std::string pages = std::to_string(f.pages);
    const std::string redactions = std::to_string(f.redactions);
    const std::string source = file_name_text(f.source);
    const std::string produced = file_name_text(f.output);
    log += csv_row({f.first, f.last, pages, redactions, source, produced, f.sha256, f.request, f.description});
  }
  return log;
}

}  // namespace

Result<Report> produce_body(const Job& job, const ProgressSink& progress, const ProduceOptions& options) {
  // Productions run side by side on the pool: what qpdf shares between them is made first.
  copy::prepare_qpdf();
  const std::tm start = local_now();
  Run run{job, progress, options, {}, 0, 0, false, 0, 0, 0, {}, {}};

  // A run started in the same minute may take the free name between the look and the making.
  int error = EEXIST;
  for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
    run.folder = unique_output_path(job.out_dir, production_folder_name(start), "");
    error = create_new_folder(run.folder);
  }
  if (error != 0) {
    return fail("Cannot create the output folder " + path_text(run.folder) + ": " + os_error_text(error));
  }

  for (const JobDoc& doc : job.docs) {
    QM_TRY(counted, pdf::open_document(doc.path));
    run.total_pages += static_cast<std::uint32_t>(std::max(counted.page_count(), 0));
  }

  run.redaction_log = std::string(kRedactionLogHeader);
  run.resolution = effective_resolution(job.dpi);
  run.by_bates = job.name_by_bates && job.bates.enabled;
  run.number = job.bates.start;

  for (const JobDoc& doc : job.docs) QM_TRY_VOID(produce_document(run, doc));

  Report report;
  report.folder = path_text(run.folder);
  report.created = created_text(start);
  QM_TRY(log, write_csv_file(run.folder, "Production log", production_log(run.files)));
  QM_TRY(redaction_log, write_csv_file(run.folder, "Redaction log", run.redaction_log));
  report.files = std::move(run.files);
  report.log = std::move(log);
  report.redaction_log = std::move(redaction_log);
  report.pages = run.total_pages;
  return report;
}

}  // namespace qm::produce
