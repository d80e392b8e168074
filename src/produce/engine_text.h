#pragma once
// The texts that production hands to the engine or reads back from it: strings in the
// engine's own form, and the failure of an engine step.

#include <string>
#include <string_view>

namespace qm::produce {

// The engine's text form: UTF-16LE code units ending in a zero unit.
std::u16string engine_text(std::string_view utf8);

// The text of an engine step that failed without an error code of its own.
std::string engine_failure_text();

}  // namespace qm::produce
