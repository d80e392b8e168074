#pragma once
// The folder productions are written into when a job names none.

#include <string>
#include <string_view>

#include "state/state.h"

namespace qm {

class Store;

// The product folder's name under the documents folder.
inline constexpr const char* kProductFolderName = "Quillmark";

// The answer of `set_output_root` for a path holding a NUL byte, which no folder can have.
inline constexpr std::string_view kNulInOutputRootText = "The output folder path contains a NUL character";

// The output folder in force: the stored `output_root` exactly as stored when set, else
// <home>/Documents/Quillmark (the temporary folder standing in for the documents folder
// when there is no home). Path bytes that are not valid UTF-8 become U+FFFD.
std::string effective_output_root(const State& state);

// effective_output_root of a fresh snapshot, after trying to create that folder and every
// missing folder above it. A failure to create it is not reported: the path is answered
// all the same, and the production that uses it reports its own failure.
std::string ensure_output_root(Store& store);

}  // namespace qm
