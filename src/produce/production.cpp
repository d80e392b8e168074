#include "produce/production.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>

#include "copy/copied_pages.h"
#include "copy/copy_plan.h"
#include "core/file_write.h"
#include "core/json_write.h"
#include "core/path_text.h"
#include "core/sha256.h"
#include "core/text.h"
#include "pdf/engine_document.h"
#include "produce/bates.h"
#include "produce/burn_geometry.h"
#include "produce/csv_log.h"
#include "produce/import_copied.h"
#include "produce/names.h"
#include "produce/new_file.h"
#include "produce/picture_pipeline.h"
#include "produce/redaction_log.h"
#include "produce/stamp.h"
#include "produce/stamp_writer.h"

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

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

std::tm local_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Creates the folder and every missing folder above it (0777 before the file-creation mask);
// an existing folder is no error. Gives the errno of the failure, 0 on success.
int create_folder_all(const fs::path& path) {
  if (path.empty()) return ENOENT;
  // The system would read the path cut at the NUL byte and make or find another folder.
  if (holds_nul(path.native())) return EINVAL;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int error = errno;
  struct stat info;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  if (error != ENOENT) return error;
  fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return error;
  if (int up = create_folder_all(parent); up != 0) return up;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  error = errno;
  if (error == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return 0;
  return error;
}

// Creates `path` itself as a new folder (missing folders above it too). EEXIST when it is
// already there, so two runs never share one production folder.
int create_new_folder(const fs::path& path) {
  if (holds_nul(path.native())) return EINVAL;
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  if (errno != ENOENT) return errno;
  const fs::path parent = path.parent_path();
  if (parent.empty() || parent == path) return ENOENT;
  if (int up = create_folder_all(parent); up != 0) return up;
  return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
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

// Places the page's number and, when there is one, the legend; they are written into the saved
// document with the other pages' stamps.
Result<void> stamp_page(Run& run, pdf::EngineDocument& output, pdf::EnginePage& page, const StampFont& regular,
                        const StampFont& bold, const std::string& label, std::vector<PlacedStamp>& stamps) {
  const Bates& bates = run.job.bates;
  QM_TRY(number, place_stamp(output, page, regular, {label, bates.position, bates.size, bates.margin, kOpaqueBlack}));
  stamps.push_back(std::move(number));
  std::string_view legend = trim_unicode(bates.legend);
  if (legend.empty()) return {};
  QM_TRY(placed,
         place_stamp(output, page, bold,
                     {std::string(legend), mirrored_position(bates.position), bates.size, bates.margin, kOpaqueBlack}));
  stamps.push_back(std::move(placed));
  return {};
}

Result<void> produce_document(Run& run, const JobDoc& doc) {
  QM_TRY(source, pdf::open_document(doc.path));
  QM_TRY(output, pdf::EngineDocument::create());
  QM_TRY(regular, output.load_standard_font("Helvetica"));
  QM_TRY(bold, output.load_standard_font("Helvetica-Bold"));
  const StampFont regular_font{regular, "Helvetica"};
  const StampFont bold_font{bold, "Helvetica-Bold"};
  const int page_count = std::max(source.page_count(), 0);
  const std::uint64_t first_number = run.number;
  const std::string source_name = file_name_text(doc.path);

  // The redactions of each page, in list order; those beyond the last page belong to none.
  std::vector<std::vector<const Redaction*>> by_page(static_cast<std::size_t>(page_count));
  for (const Redaction& r : doc.redactions) {
    if (r.page < page_count) by_page[r.page].push_back(&r);
  }
  std::vector<bool> has_redactions(by_page.size());
  std::vector<copy::PageRedactions> page_redactions(by_page.size());
  for (std::size_t i = 0; i < by_page.size(); ++i) {
    has_redactions[i] = !by_page[i].empty();
    page_redactions[i].redacted = has_redactions[i];
    for (const Redaction* r : by_page[i]) {
      page_redactions[i].boxes.insert(page_redactions[i].boxes.end(), r->rects.begin(), r->rects.end());
    }
  }

  // Pages that copying could make carry what the reviewer did not see are pictures too, with
  // nothing painted on them.
  QM_TRY(plan, copy::plan_copies_for(source, std::move(page_redactions)));
  std::vector<RedactedPage> pictured;
  for (int i = 0; i < page_count; ++i) {
    if (has_redactions[i] || plan.picture[i]) pictured.push_back({i, std::move(by_page[i])});
  }
  PicturePipeline pictures(source, std::move(pictured), run.resolution, run.options.pictures_ahead);

  // The copied pages come in one import, so that what they share is written once; pictures
  // are then put between them at their own places.
  QM_TRY(clean, import_copied_pages(output, plan));

  static const std::vector<const Redaction*> kNone;
  std::uint32_t produced = 0;
  std::vector<std::vector<PlacedStamp>> stamps(static_cast<std::size_t>(page_count));
  for (int i = 0; i < page_count; ++i) {
    const RedactedPage* redactions = pictures.page_at(i);
    Result<pdf::EnginePage> made = fail("");
    if (!redactions) {
      // A source page the engine cannot find ends the production, copied or not: the
      // reviewer never saw it.
      pdf::FS_SIZEF size{};
      if (!pdf::engine().FPDF_GetPageSizeByIndexF(source.handle(), i, &size)) {
        QM_TRY(missing, pdf::load_page(source, i));
      }
      made = pdf::load_page(output, i);
    } else {
      Result<BurnedPicture> picture = pictures.next(i);
      if (!picture.ok()) return std::move(picture).take_error();
      made = place_burned_page(output, *picture, redactions->redactions, bold, i);
    }
    if (!made.ok()) return std::move(made).take_error();
    pdf::EnginePage page = std::move(made).value();

    const std::string label = bates_label(run.number, run.job.bates);
    if (run.job.bates.enabled) {
      QM_TRY_VOID(stamp_page(run, output, page, regular_font, bold_font, label, stamps[static_cast<std::size_t>(i)]));
    }
    add_redaction_log_rows(run.redaction_log, redactions ? redactions->redactions : kNone, label, source_name,
                           static_cast<std::uint32_t>(i) + 1);
    ++run.finished;
    if (run.progress) run.progress({run.document, run.job.docs.size(), run.finished, run.total_pages});
    ++run.number;
    ++produced;
  }

  std::string bytes;
  QM_TRY_VOID(output.save_copy([&bytes](const std::uint8_t* data, std::size_t size) -> Result<void> {
    bytes.append(reinterpret_cast<const char*>(data), size);
    return {};
  }));
  if (run.job.bates.enabled && page_count > 0) {
    QM_TRY(stamped, write_page_stamps(bytes, stamps));
    bytes = std::move(stamped);
  }

  const std::string first = bates_label(first_number, run.job.bates);
  // The number of the document's last page; a document of no pages ends where it began.
  const std::string last = bates_label(produced > 0 ? first_number + (produced - 1) : first_number, run.job.bates);
  const NewFile written = write_new_file(
      run.folder, output_file_name(run.by_bates, first, last, static_cast<std::uint32_t>(page_count), source_name),
      "pdf", bytes);
  const fs::path& path = written.path;
  if (!written.written.ok()) return fail(cannot_write_message(path, written.written.error()));
  const std::string digest = hex_digest(sha256_digest(bytes));
  ++run.document;

  OutFile file;
  file.source = doc.path;
  file.output = path_text(path);
  file.first = first;
  file.last = last;
  file.pages = static_cast<std::uint32_t>(page_count);
  file.redactions = static_cast<std::uint32_t>(doc.redactions.size());
  file.sha256 = digest;
  file.request = std::string(trim_unicode(doc.request));
  file.description = std::string(trim_unicode(doc.description));
  run.files.push_back(std::move(file));
  return {};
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
