/*
 * Runs `produce` as a task: decodes the job, fills in a default output folder, and runs the
 * production on the blocking pool while forwarding progress as events. It then records the Report
 * in the Store's history, saves, and answers with the Report.
 */
#include "app/commands/produce_command.h"

#include "app/args.h"
#include "app/output_root.h"
#include "app/runtime.h"
#include "core/panic.h"
#include "core/text.h"
#include "produce/job.h"
#include "produce/production.h"
#include "state/store.h"

namespace qm {

void produce_command(CommandMessage& msg) {
  Result<Job> job = arg(msg, "job", [](const json::Value& v) { return Job::deserialize(v); });
  if (!job.ok()) {
    msg.reply.error(job.error());
    return;
  }
  std::shared_ptr<Store> store = msg.app ? msg.app->store() : nullptr;
  // Thrown rather than answered, so the dispatcher's fault handler for this task gives the
  // task-failure answer.
  if (!store) throw Panic("state() called before manage() for quillmark_lib::state::Store");

  if (trim_unicode(job->out_dir).empty()) job->out_dir = effective_output_root(store->snapshot());

  std::shared_ptr<App> app = msg.app;
  // Holds the App by shared pointer, so progress events can still be emitted while the production
  // runs.
  auto progress = [app](const produce::ProduceProgress& p) { app->emit("produce-progress", p.to_json()); };
  Result<Report> report =
      Runtime::global().run_blocking([&job, &progress] { return produce::produce_body(*job, progress); });
  if (!report.ok()) {
    msg.reply.error(report.error());
    return;
  }

  {
    Store::Guard guard = store->lock();
    std::vector<Report>& history = guard->history;
    history.insert(history.begin(), report->clone());
    // Newest entry first: when the history is already full, the insert makes one too many and the
    // oldest entry is cut.
    if (history.size() > kHistoryLimit) history.resize(kHistoryLimit);
  }
  store->save();

  std::string answer;
  report->serialize(answer);
  msg.reply.json(std::move(answer));
}

}  // namespace qm
