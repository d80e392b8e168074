// The rating prompt's commands and the decision behind them.

#include <mutex>

#include "app/args.h"
#include "app/opener.h"
#include "app/rating.h"
#include "app/store_commands.h"
#include "state/store.h"
#include "telemetry/install_channel.h"
#include "telemetry/usage.h"

namespace qm {

namespace {

// Guards the test override, which a test may replace while other threads read the address.
std::mutex address_mutex;
std::optional<std::string> address_override;

}  // namespace

std::string store_review_address() {
  std::lock_guard lock(address_mutex);
  // Without an override, the answer is the address compiled into the build through
  // QM_STORE_REVIEW_URL.
  return address_override.value_or(QM_STORE_REVIEW_URL);
}

void set_store_review_address_for_testing(std::optional<std::string> address) {
  std::lock_guard lock(address_mutex);
  address_override = std::move(address);
}

bool rating_offer(Store& store, std::string_view channel) {
  // The channel is checked first, so other channels never read the state.
  if (channel != "store") return false;
  return !store.snapshot().rating_asked;
}

void rate_app(Store& store, bool rate, Responder reply) {
  {
    Store::Guard guard = store.lock();
    // Set and saved before the answer is examined, so both a dismissal and a click stop later
    // offers.
    guard->rating_asked = true;
  }
  store.save();
  if (!rate) {
    track_event(store, "rate_dismissed", std::nullopt);
    return reply.null();
  }
  track_event(store, "rate_clicked", std::nullopt);
  std::string address = store_review_address();
  // An empty build address answers an error instead of starting the opener.
  if (address.empty()) return reply.error("No store review address is configured in this build");
  open_in_background(std::move(address), std::move(reply));
}

void rating_offer_command(CommandMessage& msg, Store& store) {
  // The answer is a literal JSON boolean.
  msg.reply.json(rating_offer(store, install_channel()) ? "true" : "false");
}

void rate_app_command(CommandMessage& msg, Store& store) {
  Result<bool> rate = arg_bool(msg, "rate");
  if (!rate.ok()) return msg.reply.error(rate.error());
  // The reply is moved on, because rate_app may answer it from the opener's thread.
  rate_app(store, *rate, std::move(msg.reply));
}

}  // namespace qm
