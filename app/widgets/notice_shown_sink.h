#pragma once

// Where the reports of shown notices go as events: the app's wiring installs the sink that
// sends "ui_notice_shown" through the user-action events (the widgets do not reach into the
// diagnostics themselves); without one, nothing is sent.
//
//   setNoticeShownSink([](const NoticeReport& r) {
//     AppActionEvents::send("ui_notice_shown", noticeShownProps(r, ClientDiagnostics::context()), true);
//   });

#include <functional>

#include "app/widgets/notice_impression.h"
#include "lib/json/json.h"

namespace korvel::app {

using NoticeShownSink = std::function<void(const NoticeReport& report)>;

// Replaces the sink (empty: none); answers the previous one.
NoticeShownSink setNoticeShownSink(NoticeShownSink sink);

// The event's properties: the diagnostic context overlaid with "screen", "reason",
// "severity", "presentation", "ok" (true exactly for severity "info"), "service_id",
// "attempt_id" (only when the notice names one: it replaces the context's) and "fix_id".
// Absent values are null, for the recorder to drop.
json::Json noticeShownProps(const NoticeReport& report, json::Json context);

}  // namespace korvel::app
