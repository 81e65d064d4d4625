#pragma once

// The one-time "first_open" event of an installation, prepared as a task on the journal's
// serial writer:
//
//   AnalyticsQueueWriter::serialize([] { return prepareFirstOpen(true); });
//
// The record under "analytics_first_open" ({"state": "pending" | "queued", "event"}) keeps
// the event across runs: a run interrupted before "queued" is completed by a later one with
// the same event (the same "event_id"), which is put into "analytics_anonymous_outbox" once.
// The event carries {"platform": "windows", "app_version"} and no diagnostic context. A
// failed step leaves the stored record as it was, keeps the event in progress and arms the
// periodic flush, whose flush completes the steps.

#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Never fails.
toolkit::async::Task<> prepareFirstOpen(bool create);

// The first-open event being prepared (null when none): the delivery loop treats it as
// work still to do.
const json::Json& firstOpenEventInProgress();
void forgetFirstOpenInProgress();

}  // namespace korvel::app
