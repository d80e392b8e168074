// A produced file or log that has its name must hold all its bytes, even after a power cut:
// it is flushed to the disk under a passing name and named only then, and its folder, which
// holds the name, is flushed after. The production folder itself is flushed into the folder
// above it once made. A flush that fails, and a disk that takes no more bytes, fail the
// production instead of leaving it to chance. The program's own calls to fsync and write are
// interposed here (definitions in the executable win over the C library's) and forwarded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "produce/new_file.h"
#include "produce/production.h"
#include "produce_fixtures.h"
#include "support/interposed_io.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// One flush: the file flushed and the name it had then.
struct Flush {
  dev_t device;
  ino_t inode;
  std::string path;
};

// One flush of a folder: the folder and the names it held then.
struct FolderFlush {
  std::string path;
  std::set<std::string> names;
};

std::mutex flushes_mutex;
bool recording = false;
std::vector<Flush> flushes;
std::vector<FolderFlush> folder_flushes;
// Flushes of this folder, or of the folders right inside this one, fail as on a failing disk.
std::string failing_folder;
std::string failing_folders_in;

}  // namespace

extern "C" int fsync(int fd) {
  static const auto forward = qm::test::real_function<int (*)(int)>("fsync");
  struct stat info;
  if (::fstat(fd, &info) == 0) {
    std::lock_guard lock(flushes_mutex);
    if (S_ISDIR(info.st_mode)) {
      const fs::path folder = qm::test::fd_path(fd);
      if ((!failing_folder.empty() && folder == failing_folder) ||
          (!failing_folders_in.empty() && folder.parent_path() == failing_folders_in)) {
        errno = EIO;
        return -1;
      }
    }
    if (recording && S_ISREG(info.st_mode)) flushes.push_back({info.st_dev, info.st_ino, qm::test::fd_path(fd)});
    if (recording && S_ISDIR(info.st_mode)) {
      FolderFlush flush{qm::test::fd_path(fd), {}};
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(flush.path, ec)) flush.names.insert(entry.path().filename());
      folder_flushes.push_back(std::move(flush));
    }
  }
  return forward(fd);
}

QM_TEST_INTERPOSE_WRITE()

namespace qm::produce {
namespace {

TEST(DurableWrite, EveryProducedFileAndLogIsFlushedBeforeItTakesItsName) {
  test::bind_pdf_engine();
  test::TempDir dir;
  test::write_pdf(dir / "alpha.pdf", test::text_document(2, "ALPHA"));
  Job job;
  JobDoc doc;
  doc.path = (dir / "alpha.pdf").string();
  // One page pictured, one copied: both ways of making a document end in the one writer.
  doc.redactions = {Redaction{1, {Rect{0.1f, 0.05f, 0.5f, 0.1f}}, "Privileged"}};
  job.docs = {doc};
  job.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, ""};
  job.out_dir = (dir / "out").string();
  job.dpi = 72;
  {
    std::lock_guard lock(flushes_mutex);
    flushes.clear();
    folder_flushes.clear();
    recording = true;
  }
  auto report = produce_body(job, {}, {});
  {
    std::lock_guard lock(flushes_mutex);
    recording = false;
  }
  ASSERT_TRUE(report.ok()) << report.error();

  std::vector<fs::path> produced;
  for (const auto& entry : fs::directory_iterator(report->folder)) produced.push_back(entry.path());
  ASSERT_EQ(produced.size(), 3u) << "the document and the two logs";
  std::lock_guard lock(flushes_mutex);
  for (const fs::path& file : produced) {
    struct stat info;
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    const Flush* flushed = nullptr;
    for (const Flush& f : flushes) {
      if (f.device == info.st_dev && f.inode == info.st_ino) flushed = &f;
    }
    ASSERT_NE(flushed, nullptr) << file << " was never flushed";
    EXPECT_NE(flushed->path, file.string()) << file << " had its name before it was flushed";
    EXPECT_EQ(fs::path(flushed->path).parent_path(), file.parent_path()) << "flushed in another folder";
    // The name is an entry of the folder: it is on the disk only once the folder, holding
    // it, is flushed.
    bool name_flushed = false;
    for (const FolderFlush& f : folder_flushes) {
      if (f.path == file.parent_path().string() && f.names.count(file.filename().string()) != 0) name_flushed = true;
    }
    EXPECT_TRUE(name_flushed) << "the folder was not flushed after " << file << " took its name";
  }
}

Job one_document_job(const test::TempDir& dir) {
  test::write_pdf(dir / "alpha.pdf", test::text_document(2, "ALPHA"));
  Job job;
  JobDoc doc;
  doc.path = (dir / "alpha.pdf").string();
  job.docs = {doc};
  job.bates = Bates{true, "ABC", 1, 6, "", "br", 10, 18, ""};
  job.out_dir = (dir / "out").string();
  job.dpi = 72;
  return job;
}

// Sets the folders whose flushes fail for as long as it lives.
class FailingFlushes {
 public:
  FailingFlushes(std::string folder, std::string folders_in) {
    std::lock_guard lock(flushes_mutex);
    failing_folder = std::move(folder);
    failing_folders_in = std::move(folders_in);
  }
  ~FailingFlushes() {
    std::lock_guard lock(flushes_mutex);
    failing_folder.clear();
    failing_folders_in.clear();
  }
};

TEST(DurableWrite, TheProductionFolderIsFlushedIntoTheFolderAboveIt) {
  test::bind_pdf_engine();
  test::TempDir dir;
  Job job = one_document_job(dir);
  // The output folder is made too: it is an entry of the folder above it in turn.
  job.out_dir = (dir / "out" / "new").string();
  {
    std::lock_guard lock(flushes_mutex);
    flushes.clear();
    folder_flushes.clear();
    recording = true;
  }
  auto report = produce_body(job, {}, {});
  {
    std::lock_guard lock(flushes_mutex);
    recording = false;
  }
  ASSERT_TRUE(report.ok()) << report.error();

  std::lock_guard lock(flushes_mutex);
  // Each folder made, with the flush of the folder above that holds its name.
  const fs::path folder = report->folder;
  for (const fs::path& made : {folder, fs::path(job.out_dir), dir / "out"}) {
    const std::size_t holding = std::count_if(folder_flushes.begin(), folder_flushes.end(), [&](const FolderFlush& f) {
      return f.path == made.parent_path().string() && f.names.count(made.filename().string()) != 0;
    });
    EXPECT_GE(holding, 1u) << "the folder above " << made << " was not flushed after it was made";
  }
}

TEST(DurableWrite, AFailedFlushOfTheFolderAboveFailsTheProduction) {
  test::bind_pdf_engine();
  test::TempDir dir;
  const Job job = one_document_job(dir);
  fs::create_directories(job.out_dir);
  Result<Report> report = fail("not run");
  {
    FailingFlushes failing(job.out_dir, "");
    report = produce_body(job, {}, {});
  }
  ASSERT_FALSE(report.ok());
  EXPECT_THAT(report.error(), ::testing::StartsWith("Cannot create the output folder " + job.out_dir + "/"));
  EXPECT_THAT(report.error(), ::testing::EndsWith(": Input/output error (os error 5)"));
}

TEST(DurableWrite, AFailedFlushOfTheProductionFolderFailsTheProduction) {
  test::bind_pdf_engine();
  test::TempDir dir;
  const Job job = one_document_job(dir);
  fs::create_directories(job.out_dir);
  Result<Report> report = fail("not run");
  {
    // The production folder is the one folder made inside the output folder.
    FailingFlushes failing("", job.out_dir);
    report = produce_body(job, {}, {});
  }
  ASSERT_FALSE(report.ok());
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(job.out_dir)) folders.push_back(entry.path());
  ASSERT_EQ(folders.size(), 1u);
  // The first file to take its name is the document: its folder could not be flushed after.
  EXPECT_EQ(report.error(),
            "Cannot write " + (folders[0] / "alpha (produced).pdf").string() + ": Input/output error (os error 5)");
}

TEST(DurableWrite, AWriteThatTakesNoByteFailsTheFileAndLeavesNothing) {
  test::TempDir dir;
  NewFile file;
  const int stalled = test::stalled_writes_during(dir.path().string() + "/.quillmark-",
                                                  [&] { file = write_new_file(dir.path(), "a", "pdf", "bytes"); });
  EXPECT_EQ(stalled, 1) << "a write that took no byte was tried again";
  ASSERT_FALSE(file.written.ok());
  EXPECT_EQ(file.written.error(), "failed to write whole buffer");
  EXPECT_EQ(file.path, dir / "a.pdf");
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace qm::produce
