#pragma once
// The prompt asking the user to rate the program in the application store: offered only to
// store installations, and only until the user has answered once.

#include <optional>
#include <string>
#include <string_view>

#include "app/command.h"

namespace qm {

class Store;

// Whether the prompt may be shown for an installation of this channel: only "store"
// installations whose state has not recorded an answer yet. The state is read only then.
bool rating_offer(Store& store, std::string_view channel);

// Records the user's answer (saved before anything else, so the prompt is not offered again
// even when the rest fails), counts it, and for a yes opens the store's review page. Answers
// `reply` with null or an error text (the opener's message); the opening runs on a thread of
// its own and answers from there, so the caller does not wait for the desktop's handler.
void rate_app(Store& store, bool rate, Responder reply);

// The store review address of this build.
std::string store_review_address();
// Test seam: replaces the build's address until called again with nullopt.
void set_store_review_address_for_testing(std::optional<std::string> address);

}  // namespace qm
