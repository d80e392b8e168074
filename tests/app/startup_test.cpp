/*
 * Tests start-up. It covers how the state file and temporary folder are located from the
 * environment, how an existing state file is read and rewritten, set aside when unreadable, or
 * cleared of temporary files left by interrupted saves. It also covers how the PDF engine library
 * is searched for and loaded before anything touches the data folder. Environment changes go
 * through ScopedEnv so they are undone at scope end. Runs go either through test::invoke inside an
 * AppSandbox or through the built program via popen.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup.h"
#include "core/paths.h"
#include "pdf/pdfium_binding.h"
#include "state/store.h"
#include "support/invoke.h"
#include "support/test_support.h"

namespace qm {
namespace {

// Reads the whole file as raw bytes.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Home folder from the user database for the current uid, or empty when there is no entry. It is
// the expected fallback when HOME cannot be used.
std::string passwd_home() {
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// An absolute XDG_DATA_HOME is used directly. A relative one is ignored in favour of
// HOME/.local/share. With XDG unset and HOME empty, the user database's home is used.
TEST(StatePath, FollowsXdgDataHomeThenHome) {
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", "/data/x");
    test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(state_file_path(), "/data/x/Quillmark/state.json");
  }
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", "relative/x");
    test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(state_file_path(), "/home/u/.local/share/Quillmark/state.json");
  }
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv home("HOME", "");
    EXPECT_EQ(state_file_path(), std::filesystem::path(passwd_home()) / ".local/share/Quillmark/state.json");
  }
  {
    test::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv home("HOME", "/home/\xFF");  // not valid text: the user database decides
    EXPECT_EQ(home_dir(), std::filesystem::path(passwd_home()));
  }
}

// TMPDIR is taken as given; when unset, the temporary folder is /tmp.
TEST(StatePath, TemporaryFolderFromTmpdir) {
  {
    test::ScopedEnv tmp("TMPDIR", "/var/tmp/q");
    EXPECT_EQ(temp_dir(), "/var/tmp/q");
  }
  {
    test::ScopedEnv tmp("TMPDIR", std::nullopt);
    EXPECT_EQ(temp_dir(), "/tmp");
  }
}

// An unknown key ("extra") is dropped when the state is rewritten, while known fields keep their
// values: the same install_id and telemetry false.
TEST(Startup, ValidStateIsReadAndRewrittenInTheSavedLayout) {
  test::AppSandbox sandbox;
  std::filesystem::create_directories(sandbox.state_file().parent_path());
  std::ofstream(sandbox.state_file()) << R"({"telemetry":false,"extra":1,"install_id":"keep-me"})";
  auto run = test::invoke({});
  ASSERT_EQ(run.status, 0);
  const std::string text = read_file(sandbox.state_file());
  EXPECT_EQ(text.find("extra"), std::string::npos);
  auto state = State::parse(text);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->install_id, "keep-me");
  EXPECT_FALSE(state->telemetry);
}

// A truncated JSON file does not stop the run. A fresh state with a new install_id is written, and
// the broken bytes are kept verbatim in state.json.unreadable beside it.
TEST(Startup, UnreadableStateIsKeptAsideAndReplacedByAFreshOne) {
  test::AppSandbox sandbox;
  std::filesystem::create_directories(sandbox.state_file().parent_path());
  const std::string broken = R"({"install_id":"old","telemetry":true,"history":[{"log":)";
  std::ofstream(sandbox.state_file()) << broken;
  ASSERT_EQ(test::invoke({}).status, 0);
  auto fresh = State::parse(read_file(sandbox.state_file()));
  ASSERT_TRUE(fresh.has_value());
  EXPECT_NE(fresh->install_id, "old");
  auto aside = sandbox.state_file();
  aside += ".unreadable";
  EXPECT_EQ(read_file(aside), broken);

  // A second bad file replaces the copy kept aside; one copy only.
  std::ofstream(sandbox.state_file()) << "second";
  ASSERT_EQ(test::invoke({}).status, 0);
  EXPECT_EQ(read_file(aside), "second");
}

// The removal rule pinned down by these names: a regular file directly in the state folder, named
// state.json.tmp- followed by twelve lowercase hex digits or a short run of digits (eleven digits
// is kept), and old enough. Upper-case hex, other lengths, other prefixes or separators,
// subfolders, directories and symlinks are all left alone. So are the valid state and its
// .unreadable copy.
TEST(Startup, TemporaryFilesOfInterruptedSavesAreRemovedAndNothingElse) {
  test::AppSandbox sandbox;
  const auto state = sandbox.state_file();
  const auto dir = state.parent_path();
  std::filesystem::create_directories(dir / "sub");
  std::ofstream(state) << R"({"telemetry":false,"install_id":"keep-me"})";
  auto unreadable = state;
  unreadable += ".unreadable";
  std::ofstream(unreadable) << "older bytes";

  // What killed saves leave: a random suffix, or the process id when randomness failed.
  const std::vector<std::string> leftovers = {"state.json.tmp-0123456789ab", "state.json.tmp-4242"};
  // Names that only look alike, and entries that are not plain files.
  const std::vector<std::string> kept = {"state.json.tmp-0123456789AB",    "state.json.tmp-0123456789abc",
                                         "state.json.tmp-0123456789a",     "state.json.tmp-",
                                         "state.json.tmp-12345678901",     "other.json.tmp-0123456789ab",
                                         "state.json.tmp.0123456789ab",    "xstate.json.tmp-0123456789ab",
                                         "sub/state.json.tmp-0123456789ab"};
  // Leftovers and look-alikes both get an hour-old write time, so only their names tell them
  // apart. The cccccccccccc file, written now, survives on its age alone.
  const auto an_hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const std::string& name : leftovers) {
    std::ofstream(dir / name) << "{\"half";
    std::filesystem::last_write_time(dir / name, an_hour_ago);
  }
  // A save of another running copy may be writing this one now.
  std::ofstream(dir / "state.json.tmp-cccccccccccc") << "{\"being written";
  for (const std::string& name : kept) {
    std::ofstream(dir / name) << "x";
    std::filesystem::last_write_time(dir / name, an_hour_ago);
  }
  std::filesystem::create_directory(dir / "state.json.tmp-aaaaaaaaaaaa");
  std::ofstream(sandbox.dir().path() / "target") << "not ours";
  // The link points outside the state folder; removing through it would delete "not ours", which
  // is checked to stay.
  std::filesystem::create_symlink(sandbox.dir().path() / "target", dir / "state.json.tmp-bbbbbbbbbbbb");
  std::ofstream(dir.parent_path() / "state.json.tmp-0123456789ab") << "another folder";

  ASSERT_EQ(test::invoke({}).status, 0);
  for (const std::string& name : leftovers) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(read_file(dir / name), "x") << name;
  EXPECT_EQ(read_file(dir / "state.json.tmp-cccccccccccc"), "{\"being written");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "state.json.tmp-aaaaaaaaaaaa"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "state.json.tmp-bbbbbbbbbbbb"));
  EXPECT_EQ(read_file(sandbox.dir().path() / "target"), "not ours");
  EXPECT_EQ(read_file(dir.parent_path() / "state.json.tmp-0123456789ab"), "another folder");
  EXPECT_EQ(read_file(unreadable), "older bytes");
  auto loaded = State::parse(read_file(state));
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->install_id, "keep-me");
}

// The candidates come in a fixed order: the resources folder under the given install folder, then
// exe/../lib, then the executable's folder. find_engine_folder returns the first that holds
// kEngineFileName. Placing the file in ever earlier candidates therefore moves the answer forward
// each time.
TEST(EngineSearch, CandidatesInOrderAndTheFirstHoldingTheLibraryWins) {
  test::TempDir dir;
  const auto exe = dir / "app/bin";
  const auto resources = dir / "app/lib/quillmark/resources";
  std::filesystem::create_directories(exe);
  std::filesystem::create_directories(resources);
  std::filesystem::create_directories(dir / "app/lib");
  auto candidates = pdf::engine_folder_candidates(dir / "app/lib/quillmark", exe);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0], resources);
  EXPECT_EQ(candidates[1], exe / "../lib");
  EXPECT_EQ(candidates[2], exe);

  EXPECT_FALSE(pdf::find_engine_folder(candidates).has_value());
  std::ofstream(exe / pdf::kEngineFileName) << "x";
  EXPECT_EQ(pdf::find_engine_folder(candidates), exe);
  std::ofstream(dir / "app/lib" / pdf::kEngineFileName) << "x";
  EXPECT_EQ(pdf::find_engine_folder(candidates), exe / "../lib");
  std::ofstream(resources / pdf::kEngineFileName) << "x";
  EXPECT_EQ(pdf::find_engine_folder(candidates), resources);

  // No resource folder: that candidate is skipped; a dangling link counts as absent.
  EXPECT_EQ(pdf::engine_folder_candidates(std::nullopt, exe).size(), 2u);
  std::filesystem::remove(exe / pdf::kEngineFileName);
  std::filesystem::create_symlink(dir / "nowhere.so", exe / pdf::kEngineFileName);
  EXPECT_FALSE(pdf::find_engine_folder({exe}).has_value());
}

// The error text names the path that failed to load. For a library that loads but lacks the
// engine's functions, such as the system zlib, it names the missing FPDF_InitLibrary.
TEST(EngineSearch, LoadFailuresCarryTheReason) {
  auto missing = pdf::load_engine_library("/nonexistent/libpdfium.so");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("/nonexistent/libpdfium.so"), std::string::npos) << missing.error();

  // A real library that lacks the engine's functions is refused.
  auto wrong = pdf::load_engine_library("libz.so.1");
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("FPDF_InitLibrary"), std::string::npos) << wrong.error();

  auto real = pdf::load_engine_library(QM_BINARY_DIR "/libpdfium.so");
  EXPECT_TRUE(real.ok()) << real.error();
}

// The runner copied to a folder without the engine, with no library path that holds it.
TEST(Startup, WithoutTheEngineNoStateFileIsTouched) {
  // The copy runs from a folder without libpdfium.so, with LD_LIBRARY_PATH removed, so no
  // candidate can hold the engine.
  test::TempDir dir;
  std::filesystem::copy_file(QM_INVOKE_PATH, dir / "qm-invoke");
  std::filesystem::permissions(dir / "qm-invoke", std::filesystem::perms::owner_all);
  const auto data = dir / "data";
  const std::string command = "cd " + dir.path().string() +
                              " && env -u LD_LIBRARY_PATH XDG_DATA_HOME=" + data.string() +
                              " ./qm-invoke < /dev/null 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
  int status = pclose(pipe);
  // Exit status 1, with the message (stderr merged by 2>&1) naming the library. The data folder
  // never being created shows the engine is loaded before any state handling.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(output.starts_with("Could not load the PDF engine: ")) << output;
  EXPECT_NE(output.find("libpdfium.so"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(data));
}

}  // namespace
}  // namespace qm
