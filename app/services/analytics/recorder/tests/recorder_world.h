#pragma once

// The recorder's world on virtual time: the app's loop and clock, preferences in memory, a
// journal folder of the test's own, the real journal writer, and the API client whose
// requests the test backend's own routes answer in process (POST /events included), so a
// flush delivers to a real peer without leaving the process. Every process-wide part a
// test touches is reset at its end.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/analytics/diagnostic_event_journal.h"
#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/journal/tests/journal_folder.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/my_api.h"
#include "app/services/api_base/api_endpoint.h"
#include "app/services/api_base/tests/fake_endpoint_context.h"
#include "app/services/preferences/preferences.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "app/utils/testing/access_token_of.h"
#include "app/utils/testing/app_loop_test.h"
#include "app/utils/testing/in_process_backend.h"
#include "lib/json/reader.h"
#include "platform/toolkit/http/fake_http_adapter.h"
#include "testing/backend/service_api/analytics_routes.h"
#include "testing/backend/service_api/service_api.h"

namespace korvel::app::testing {

class RecorderWorld : public AppLoopTest {
 protected:
  static inline const std::string kBase = "https://api.korvelvpn.test/api";

  RecorderWorld() {
    MyAPI::reset();
    TrialOfferAnalytics::reset();
    AnalyticsQueueWriter::resetForTesting();
    resetDiagnosticContextForTest();
    DiagnosticEventJournal::setSupportFolder([path = folder.support] { return path; });
    ApiEndpoint::setContext(fakeEndpointContext(executor, fake));
    fake->setHandler([this](const toolkit::http::FakeRequest& r) { return answer(r); });
  }
  ~RecorderWorld() override {
    AnalyticsQueueWriter::resetForTesting();
    executor.runUntilIdle();
    TrialOfferAnalytics::reset();
    MyAPI::reset();
    ApiEndpoint::setContext({});
    DiagnosticEventJournal::setSupportFolder(nullptr);
    resetDiagnosticContextForTest();
  }

  // The test backend answers every API call in process; the health checks succeed.
  toolkit::http::FakeReply answer(const toolkit::http::FakeRequest& r) {
    if (r.url.ends_with("/health")) return toolkit::http::FakeReply::json(200, json::Json{{"status", "success"}});
    std::optional<korvel::testing::backend::ReceivedRequest> received = app::testing::backendRequestOf(r, kBase);
    if (!received) return toolkit::http::FakeReply::json(404, json::Json::object());
    korvel::testing::backend::ReceivedRequest& in = *received;
    std::optional<korvel::testing::backend::BackendAnswer> a = backend.answer(in);
    if (!a) return toolkit::http::FakeReply::json(404, json::Json::object());
    return toolkit::http::FakeReply::json(a->status, a->body);
  }
  korvel::testing::backend::AnalyticsRoutes& events() {
    return backend.module<korvel::testing::backend::AnalyticsRoutes>();
  }

  void signIn(const std::string& owner) { MyAPI::_adoptTokens(accessTokenOf(owner), "rt-" + owner); }
  void signOut() { MyAPI::_clearTokensForAccountChange(); }

  // Every record in a queue's journal, oldest first.
  std::vector<json::Json> queue(const std::string& name) {
    DiagnosticEventJournal journal(folder.folder);
    toolkit::async::Task<std::vector<JournalEvent>> peek = journal.peek(name, 1000);
    const std::vector<JournalEvent> lines = await(peek.future());
    std::vector<json::Json> records;
    for (const JournalEvent& line : lines) {
      std::optional<json::Json> record = json::readBounded(line.line, DiagnosticEventJournal::kMaxLineBytes);
      EXPECT_TRUE(record.has_value()) << line.line;
      if (record) records.push_back(*record);
    }
    return records;
  }
  std::shared_ptr<Preferences> prefs() { return await(Preferences::getInstance()); }
  std::vector<std::string> list(const std::string& key) {
    return prefs()->getStringList(key).value_or(std::vector<std::string>{});
  }

  JournalFolder folder;
  korvel::testing::backend::ServiceApi backend{korvel::testing::backend::BackendSettings{}};
  std::shared_ptr<toolkit::http::FakeHttpAdapter> fake = toolkit::http::FakeHttpAdapter::create(executor);
};

}  // namespace korvel::app::testing
