/*
 * Turns each document command message into a call of a PDF body function. The task decodes its
 * arguments, runs the body on the blocking pool, then answers with JSON, raw bytes or text, or
 * with the first error it meets. The four factories pair each handler with its command name as a
 * document-command entry, so the dispatcher spawns them as tasks.
 */
#include "app/commands/document_commands.h"

#include "app/args.h"
#include "app/runtime.h"
#include "pdf/doc_info.h"
#include "pdf/page_image.h"
#include "pdf/page_words.h"
#include "pdf/sample_document.h"

namespace qm {

namespace {

// Each body runs on the blocking pool; the task waits and answers.
template <class Work>
auto blocking(Work work) {
  // run_blocking waits for the work to finish, so the lambdas may capture the decoded arguments by
  // reference.
  return Runtime::global().run_blocking(std::move(work));
}

void doc_info(CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  // Arguments are checked in order; the first one that is missing or malformed answers its error
  // and ends the task, so no body runs.
  if (!path.ok()) return msg.reply.error(path.error());
  auto info = blocking([&] { return pdf::doc_info_body(*path); });
  if (!info.ok()) return msg.reply.error(info.error());
  msg.reply.json(info->serialize());
}

void page_words(CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  auto page = arg_u16(msg, "page");
  if (!page.ok()) return msg.reply.error(page.error());
  auto words = blocking([&] { return pdf::page_words_body(*path, *page); });
  if (!words.ok()) return msg.reply.error(words.error());
  msg.reply.json(pdf::serialize_words(*words));
}

void page_image(CommandMessage& msg) {
  auto path = arg_string(msg, "path");
  if (!path.ok()) return msg.reply.error(path.error());
  auto page = arg_u16(msg, "page");
  if (!page.ok()) return msg.reply.error(page.error());
  auto width = arg_i32(msg, "width");
  if (!width.ok()) return msg.reply.error(width.error());
  auto jpeg = blocking([&] { return pdf::page_image_body(*path, *page, *width); });
  if (!jpeg.ok()) return msg.reply.error(jpeg.error());
  // The JPEG result is copied into a Bytes buffer for the byte reply.
  msg.reply.bytes(Bytes(jpeg->begin(), jpeg->end()));
}

void sample_pdf(CommandMessage& msg) {
  auto path = blocking([] { return pdf::sample_pdf_body(); });
  if (!path.ok()) return msg.reply.error(path.error());
  msg.reply.text(*path);
}

}  // namespace

CommandSpec doc_info_command() { return {"doc_info", {}, &doc_info}; }
CommandSpec page_words_command() { return {"page_words", {}, &page_words}; }
CommandSpec page_image_command() { return {"page_image", {}, &page_image}; }
CommandSpec sample_pdf_command() { return {"sample_pdf", {}, &sample_pdf}; }

}  // namespace qm
