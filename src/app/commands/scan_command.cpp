/*
 * Registers `scan`, a document command that takes a path and two string lists, runs
 * detect::scan_body on the blocking pool and answers the hits as JSON.
 */
#include "app/commands/scan_command.h"

#include "app/args.h"
#include "app/runtime.h"
#include "detect/hit.h"
#include "detect/scan.h"

namespace qm {

namespace {

void scan(CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  auto kinds = arg_strings(msg, "kinds");
  if (!kinds.ok()) return msg.reply.error(kinds.error());
  auto terms = arg_strings(msg, "terms");
  if (!terms.ok()) return msg.reply.error(terms.error());
  // Capturing by reference is sound because run_blocking returns only after the scan is done.
  auto hits = Runtime::global().run_blocking([&] { return detect::scan_body(*path, *kinds, *terms); });
  if (!hits.ok()) return msg.reply.error(hits.error());
  msg.reply.json(detect::serialize_hits(*hits));
}

}  // namespace

CommandSpec scan_command() { return {"scan", {}, &scan}; }

}  // namespace qm
