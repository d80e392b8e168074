#pragma once
// Compiled regular expressions for detection: PCRE2 in UTF mode with Unicode classes, the
// compile limits the scan promises, and iteration over successive non-overlapping matches
// with work limits that stop a runaway user pattern.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;
struct pcre2_real_match_context_8;
struct pcre2_real_jit_stack_8;

namespace qm::detect {

// Compile limits: the compiled form may take at most this many bytes, and groups may nest
// at most kNestLimit deep.
inline constexpr std::size_t kCompiledSizeLimit = 10485760;
inline constexpr unsigned kNestLimit = 250;

// Work limits of one search call: backtracking steps, nesting of backtracking frames, the
// interpreter's frame memory (KiB) and the JIT stack (bytes).
inline constexpr unsigned kMatchLimit = 10'000'000;
inline constexpr unsigned kDepthLimit = 100'000;
inline constexpr unsigned kHeapLimitKib = 64 * 1024;
inline constexpr std::size_t kJitStackMax = 8 * 1024 * 1024;

// An immutable compiled pattern; shareable between threads.
class Pattern {
 public:
  // The error is the engine's own description of the fault: a syntax fault names the fault
  // and marks its place in the pattern over several lines; an oversized pattern gives
  // "Compiled regex exceeds size limit of 10485760 bytes.".
  static Result<Pattern> compile(std::string_view pattern, bool case_insensitive);

  // Whether the pattern has a capturing group 1.
  bool has_group1() const { return groups_ >= 1; }

  pcre2_real_code_8* code() const { return code_.get(); }

 private:
  struct Free {
    void operator()(pcre2_real_code_8* code) const;
  };
  std::shared_ptr<pcre2_real_code_8> code_;
  unsigned groups_ = 0;
};

// One match: byte ranges of the whole match and of group 1 (absent when the group did not
// take part or does not exist).
struct Match {
  std::size_t start = 0;
  std::size_t end = 0;
  std::optional<std::size_t> group1_start;
  std::size_t group1_end = 0;
};

// The scratch memory of searches made by one thread at a time: the match data, the match
// context with the work limits and the JIT stack. Never shared by two searches at once.
class Matcher {
 public:
  Matcher();

  // Calls on_match(const Match&) for each successive non-overlapping match of the pattern in
  // the text, leftmost-first, empty matches included. The text must be valid UTF-8. Fails
  // with the engine's description when the search breaks a work limit or the text is not
  // valid UTF-8; the matches reported before stay reported.
  template <class OnMatch>
  Result<void> each(const Pattern& pattern, std::string_view text, OnMatch&& on_match);

 private:
  enum class Step { found, none, failed };
  Step next(const Pattern& pattern, std::string_view text, std::size_t offset, bool not_empty_at_start, bool checked,
            Match& match, std::string& error);
  static std::size_t next_char(std::string_view text, std::size_t offset);

  struct Free {
    void operator()(pcre2_real_match_data_8* data) const;
    void operator()(pcre2_real_match_context_8* context) const;
    void operator()(pcre2_real_jit_stack_8* stack) const;
  };
  std::unique_ptr<pcre2_real_match_data_8, Free> data_;
  std::unique_ptr<pcre2_real_match_context_8, Free> context_;
  std::unique_ptr<pcre2_real_jit_stack_8, Free> jit_stack_;
};

template <class OnMatch>
Result<void> Matcher::each(const Pattern& pattern, std::string_view text, OnMatch&& on_match) {
  std::size_t offset = 0;
  bool after_empty = false;
  bool checked = false;
  Match match;
  std::string error;
  while (offset <= text.size()) {
    Step step = next(pattern, text, offset, after_empty, checked, match, error);
    if (step == Step::failed) return fail(std::move(error));
    checked = true;
    // Progress guard: a match may never end before the search offset, nor be a second
    // empty match at the offset where the previous empty one was.
    if (step == Step::found &&
        (match.end < offset || (after_empty && match.end == offset && match.start == match.end))) {
      step = Step::none;
    }
    if (step == Step::none) {
      // After an empty match, try again one character further on; otherwise no match is
      // left in the text.
      if (!after_empty) break;
      offset = next_char(text, offset);
      after_empty = false;
      continue;
    }
    on_match(static_cast<const Match&>(match));
    after_empty = match.end == match.start;
    offset = match.end;
  }
  return {};
}

}  // namespace qm::detect
