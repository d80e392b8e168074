#define PCRE2_CODE_UNIT_WIDTH 8
#include "detect/pattern.h"

#include <pcre2.h>

#include "core/panic.h"
#include "core/text.h"

namespace qm::detect {

namespace {

std::string error_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (n < 0) return "unknown regular expression error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

std::string size_limit_text() {
  return "Compiled regex exceeds size limit of " + std::to_string(kCompiledSizeLimit) + " bytes.";
}

// The fault, the pattern and a caret under the character where the engine stopped.
std::string syntax_fault_text(std::string_view pattern, std::size_t offset, int code) {
  if (offset > pattern.size()) offset = pattern.size();
  std::size_t column = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if ((static_cast<unsigned char>(pattern[i]) & 0xC0) != 0x80) ++column;
  }
  std::string text = error_message(code) + " at character " + std::to_string(column) + ":\n    ";
  text += pattern;
  text += "\n    ";
  text.append(column, ' ');
  text += "^";
  return text;
}

struct CompileContext {
  CompileContext() : context(pcre2_compile_context_create(nullptr)) {
    if (!context) throw Panic("out of memory creating a regular expression compile context");
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    pcre2_set_parens_nest_limit(context, kNestLimit);
  }
  ~CompileContext() { pcre2_compile_context_free(context); }
  CompileContext(const CompileContext&) = delete;
  CompileContext& operator=(const CompileContext&) = delete;
  pcre2_compile_context* context;
};

}  // namespace

void Pattern::Free::operator()(pcre2_code* code) const { pcre2_code_free(code); }

Result<Pattern> Pattern::compile(std::string_view pattern, bool case_insensitive) {
  // \C could end a match inside a character, so it is refused; "$" means the end of the text
  // only, "." stops at a line feed and \d \s \w \b follow Unicode.
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C | PCRE2_DOLLAR_ENDONLY;
  if (case_insensitive) options |= PCRE2_CASELESS;
  CompileContext context;
  int code = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &code,
                                       &offset, context.context);
  if (!compiled) {
    if (code == PCRE2_ERROR_PATTERN_TOO_LARGE) return fail(size_limit_text());
    return fail(syntax_fault_text(pattern, offset, code));
  }
  Pattern result;
  result.code_ = std::shared_ptr<pcre2_code>(compiled, Free{});
  std::size_t size = 0;
  if (pcre2_pattern_info(compiled, PCRE2_INFO_SIZE, &size) != 0 || size > kCompiledSizeLimit) {
    return fail(size_limit_text());
  }
  std::uint32_t groups = 0;
  pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &groups);
  result.groups_ = groups;
  // Without JIT support the interpreter serves, with the same results.
  pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
  return result;
}

void Matcher::Free::operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
void Matcher::Free::operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
void Matcher::Free::operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }

Matcher::Matcher()
    : data_(pcre2_match_data_create(2, nullptr)),
      context_(pcre2_match_context_create(nullptr)),
      jit_stack_(pcre2_jit_stack_create(32 * 1024, kJitStackMax, nullptr)) {
  if (!data_ || !context_) throw Panic("out of memory creating regular expression match data");
  pcre2_set_match_limit(context_.get(), kMatchLimit);
  pcre2_set_depth_limit(context_.get(), kDepthLimit);
  pcre2_set_heap_limit(context_.get(), kHeapLimitKib);
  // Without a stack of its own the JIT would use 32 KiB of the machine stack.
  if (jit_stack_) pcre2_jit_stack_assign(context_.get(), nullptr, jit_stack_.get());
}

Matcher::Step Matcher::next(const Pattern& pattern, std::string_view text, std::size_t offset, bool not_empty_at_start,
                            bool checked, Match& match, std::string& error) {
  std::uint32_t options = 0;
  if (not_empty_at_start) options |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
  // The whole text is checked for valid UTF-8 on the first search only.
  if (checked) options |= PCRE2_NO_UTF_CHECK;
  const int rc = pcre2_match(pattern.code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, options,
                             data_.get(), context_.get());
  if (rc == PCRE2_ERROR_NOMATCH) return Step::none;
  if (rc < 0) {
    error = error_message(rc);
    return Step::failed;
  }
  // rc == 0 means only that groups beyond group 1 were not stored, which nothing reads.
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data_.get());
  match.start = ov[0];
  match.end = ov[1];
  // \K can only move the start forwards; a start after the end is read as an empty match.
  if (match.start > match.end) match.start = match.end;
  match.group1_start.reset();
  match.group1_end = 0;
  if (pattern.has_group1() && ov[2] != PCRE2_UNSET && ov[3] != PCRE2_UNSET && ov[2] <= ov[3]) {
    match.group1_start = ov[2];
    match.group1_end = ov[3];
  }
  return Step::found;
}

std::size_t Matcher::next_char(std::string_view text, std::size_t offset) {
  // The first search checked the text's UTF-8: every offset reached is a character's start.
  char32_t c = 0;
  const std::size_t length = offset < text.size() ? decode_utf8(text, offset, c) : 0;
  return offset + (length == 0 ? 1 : length);
}

}  // namespace qm::detect
