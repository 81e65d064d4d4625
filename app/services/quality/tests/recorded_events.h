#pragma once

// RecordedEvents: the journal of the test's own (a temporary support folder) into which the
// recorder writes, reset with the writer and the recorder when the test starts and ends, and
// the events of one queue read back from its file.
//
//   testing::RecordedEvents recorded;
//   ... record, let the writer finish ...
//   std::vector<json::Json> taps = recorded.named("anonymous", "ui_interaction");

#include <fstream>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "lib/json/json.h"
#include "lib/json/reader.h"

namespace korvel::app::testing {

class RecordedEvents {
 public:
  RecordedEvents() {
    DiagnosticEventJournal::setSupportFolder([this] { return _files.support; });
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
  }
  ~RecordedEvents() {
    AnalyticsQueueWriter::resetForTesting();
    TrialOfferAnalytics::reset();
    DiagnosticEventJournal::setSupportFolder({});
  }
  RecordedEvents(const RecordedEvents&) = delete;
  RecordedEvents& operator=(const RecordedEvents&) = delete;

  // Every event written to the queue's file and not yet compacted away, oldest first.
  std::vector<json::Json> all(const std::string& queue) const {
    std::vector<json::Json> out;
    std::ifstream in(_files.file(queue + ".jsonl"));
    std::string line;
    while (std::getline(in, line)) {
      if (std::optional<json::Json> event = json::readBounded(line, 1 << 20)) out.push_back(*event);
    }
    return out;
  }
  // Those of them named `name`.
  std::vector<json::Json> named(const std::string& queue, const std::string& name) const {
    std::vector<json::Json> out;
    for (json::Json& e : all(queue)) {
      if (e.is_object() && e.value("name", "") == name) out.push_back(std::move(e));
    }
    return out;
  }

 private:
  JournalFolder _files;
};

}  // namespace korvel::app::testing
