#include "app/services/analytics/recorder/first_open.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/analytics/journal/analytics_queue_writer.h"
#include "app/services/analytics/recorder/analytics_event_builder.h"
#include "app/services/analytics/recorder/checked_preference_write.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/api/client_identity.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "analytics";
// A first-open record is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxFirstOpenRecordBytes = 64 * 1024;

json::Json& inProgress() {
  static auto* const event = new json::Json();  // process-wide, never freed
  return *event;
}

std::string compactText(const json::Json& value) {
  json::Result<std::string> text = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? std::move(text).value() : std::string("{}");
}

std::string recordText(const char* state, const json::Json& event) {
  json::Json record = json::Json::object();
  record["state"] = state;
  record["event"] = event;
  return compactText(record);
}

Task<> prepareSteps(bool create) {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  std::optional<json::Json> record;
  if (std::optional<std::string> stored = prefs->getString(TrialOfferAnalytics::kFirstOpenKey)) {
    record = json::readBounded(*stored, kMaxFirstOpenRecordBytes);
    if (record && !record->is_object()) record.reset();
  }
  if (record && record->value("state", std::string()) == "queued") co_return;
  if (record && record->contains("event") && (*record)["event"].is_object()) {
    inProgress() = (*record)["event"];
  } else if (record) {
    // A record without its event cannot be completed; it is made again.
    record.reset();
  }
  if (inProgress().is_null()) {
    if (!create) co_return;
    json::Json props = json::Json::object();
    props["platform"] = "windows";
    props["app_version"] = ClientIdentity::version();
    inProgress() = buildAnalyticsEvent("first_open", props);
  }
  const json::Json event = inProgress();
  {
    Future<std::string> device = TrialOfferAnalytics::deviceId();
    (void)co_await device;
  }
  if (!record) {
    Task<> write = checkedPreferenceWrite(prefs, prefs->setString(TrialOfferAnalytics::kFirstOpenKey,
                                                                  recordText("pending", event)));
    co_await write;
  }
  const std::string eventText = compactText(event);
  std::vector<std::string> outbox = prefs->getStringList(TrialOfferAnalytics::kAnonymousOutboxKey).value_or(
      std::vector<std::string>{});
  if (std::find(outbox.begin(), outbox.end(), eventText) == outbox.end()) {
    outbox.push_back(eventText);
    Task<> write = checkedPreferenceWrite(prefs, prefs->setStringList(TrialOfferAnalytics::kAnonymousOutboxKey, outbox));
    co_await write;
  }
  {
    Task<> write = checkedPreferenceWrite(prefs, prefs->setString(TrialOfferAnalytics::kFirstOpenKey,
                                                                  recordText("queued", event)));
    co_await write;
  }
  inProgress() = nullptr;
}

}  // namespace

Task<> prepareFirstOpen(bool create) {
  bool failed = false;
  try {
    Task<> steps = prepareSteps(create);
    co_await steps;
  } catch (const std::exception& e) {
    log::debug(kLogTag, std::string("[analytics] first open not queued yet: ") + e.what());
    failed = true;
  } catch (...) {
    failed = true;
  }
  if (failed) AnalyticsQueueWriter::armPeriodicFlush();
}

const json::Json& firstOpenEventInProgress() { return inProgress(); }

void forgetFirstOpenInProgress() { inProgress() = nullptr; }

}  // namespace korvel::app
