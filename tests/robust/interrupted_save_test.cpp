// A process killed at any moment while it saves the state never leaves a state file that is
// unreadable or mixed: the file holds one of the states that were saved, whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>

#include "state/store.h"
#include "support/test_support.h"

namespace qm {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The state of save number `generation`: its number in the identifier, and a history whose
// size and contents follow from it, so that any mix of two states is detected.
State state_of(std::uint64_t generation) {
  State s;
  s.install_id = "generation-" + std::to_string(generation);
  s.telemetry = generation % 2 == 0;
  s.output_root = "/out/" + std::to_string(generation);
  const std::size_t reports = 150 + generation % 60;
  for (std::size_t i = 0; i < reports; ++i) {
    Report r;
    r.folder = "/out/Production " + std::to_string(generation) + "-" + std::to_string(i);
    r.created = "2026-12-17 01:00";
    r.files.push_back(OutFile{"/in/é " + std::to_string(i) + ".pdf", "/out/x.pdf", "A1", "A9",
                              static_cast<std::uint32_t>(generation), static_cast<std::uint32_t>(i),
                              std::string(64, 'a'), "request\n" + std::to_string(generation), ""});
    r.log = "log";
    r.redaction_log = "redactions";
    r.pages = static_cast<std::uint32_t>(i);
    s.history.push_back(std::move(r));
  }
  return s;
}

std::uint64_t generation_of(const State& s) {
  return std::stoull(s.install_id.substr(std::string("generation-").size()));
}

// In the child: saves generation after generation until killed, writing one byte to
// `progress` after each save.
[[noreturn]] void save_forever(const std::filesystem::path& path, std::uint64_t from, int progress) {
  Store store(path, state_of(from));
  for (std::uint64_t g = from + 1;; ++g) {
    State next = state_of(g);
    store.lock().state() = std::move(next);
    store.save();
    const char done = 1;
    if (write(progress, &done, 1) != 1) _exit(3);
  }
}

TEST(InterruptedSave, StateFileAlwaysHoldsOneWholeSavedState) {
  test::TempDir dir;
  const auto path = dir / "Quillmark/state.json";
  {
    Store first(path, state_of(0));
    first.save();
  }

  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> fraction(0.0, 1.2);
  std::uint64_t last = 0;
  constexpr int kKills = 80;
  for (int round = 0; round < kKills; ++round) {
    int progress[2];
    ASSERT_EQ(pipe(progress), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      close(progress[0]);
      save_forever(path, last, progress[1]);
    }
    close(progress[1]);
    // Two whole saves time one save; the kill then lands at a random moment of the next.
    char byte;
    ASSERT_EQ(read(progress[0], &byte, 1), 1);
    const auto first_done = std::chrono::steady_clock::now();
    ASSERT_EQ(read(progress[0], &byte, 1), 1);
    const auto one_save = std::chrono::steady_clock::now() - first_done;
    std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(one_save * fraction(random)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    close(progress[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the saver ended on its own: " << status;

    const std::string text = read_file(path);
    auto state = State::parse(text);
    ASSERT_TRUE(state.has_value()) << "round " << round << ": unreadable state file of " << text.size() << " bytes";
    const std::uint64_t generation = generation_of(*state);
    ASSERT_GE(generation, last + 2) << "round " << round << ": a finished save is missing";
    ASSERT_EQ(*state, state_of(generation)) << "round " << round << ": a mixed state";
    ASSERT_EQ(text, state_of(generation).to_indented_json());
    last = generation;
  }

  // A save cut off before its rename leaves its temporary file behind; the old state stays.
  int leftovers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
    if (entry.path().filename() != "state.json") ++leftovers;
  }
  RecordProperty("temporary_files_left", leftovers);

  // A save after all the kills still works and is read back.
  Store after(path, state_of(last + 1));
  after.save();
  auto final_state = State::parse(read_file(path));
  ASSERT_TRUE(final_state.has_value());
  EXPECT_EQ(generation_of(*final_state), last + 1);
}

}  // namespace
}  // namespace qm
