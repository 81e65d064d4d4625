/*
 * Works out from the number of chosen apps and the profile's envelope how traffic is split, and
 * gives the result as JSON properties. compute() answers at once when there is no routing;
 * otherwise readOn() takes the routing text out of the envelope, on a worker if there is a pool,
 * and fromRouting() derives the mode. Routing is JSON stored as text inside JSON, so objectOf()
 * runs once for the envelope and once for the routing. Unusable text counts as no routing, while
 * an exception during the read leads to the fallback summary.
 */
#include "app/services/draxo/native/draxo_split_summary.h"

#include <utility>

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

// The JSON object of a text that comes from the profile, within the envelope's own bound.
std::optional<json::Json> objectOf(const std::string& text) {
  // The size is checked before parsing, so an oversized text costs no parsing work.
  if (text.empty() || text.size() > kMaxDraxoEnvelopeChars) return std::nullopt;
  json::Result<json::Json> parsed = json::parseStrict(text);
  if (!parsed.ok() || !parsed.value().is_object()) return std::nullopt;
  return std::move(parsed).value();
}

// The envelope's top-level "routing" when it is a text. Runs on a worker: reads only its
// argument.
std::optional<std::string> routingOf(const std::string& envelopeText) {
  const std::optional<json::Json> envelope = objectOf(envelopeText);
  if (!envelope) return std::nullopt;
  const auto routing = envelope->find("routing");
  if (routing == envelope->end() || !routing->is_string()) return std::nullopt;
  return routing->get<std::string>();
}

// Reached only when the read throws, not for malformed text. The routing is then assumed to split:
// 0 apps give "domains" and 3 apps give "mixed", with a rule count of 0.
DraxoSplitSummary afterFailedRead(std::int64_t appCount) {
  return DraxoSplitSummary{appCount < 1 ? "domains" : "mixed", 0, appCount, true};
}

toolkit::async::Task<DraxoSplitSummary> readOn(std::shared_ptr<toolkit::async::WorkerPool> workers,
                                               std::int64_t appCount, std::string envelopeText) {
  std::optional<std::string> routing;
  try {
    if (workers) {
      // The text is moved into the task, so the worker shares no data with this coroutine. Without
      // a pool the same read runs in place.
      const toolkit::async::Future<std::optional<std::string>> read =
          workers->run([text = std::move(envelopeText)] { return routingOf(text); });
      routing = co_await read;
    } else {
      routing = routingOf(envelopeText);
    }
  } catch (...) {
    co_return afterFailedRead(appCount);
  }
  co_return DraxoSplitSummary::fromRouting(appCount, routing, true);
}

}  // namespace

// Two questions decide the mode: does the routing split, and are there apps? With 3 rules, 0 apps
// give "domains" and 2 apps give "mixed"; with no split, 2 apps give "apps" and 0 give "off".
DraxoSplitSummary DraxoSplitSummary::fromRouting(std::int64_t appCount, const std::optional<std::string>& routing,
                                                 bool hasRouting) {
  bool splits = false;
  std::int64_t rules = 0;
  if (hasRouting && routing) {
    if (const std::optional<json::Json> object = objectOf(*routing)) {
      const auto list = object->find("rules");
      const bool hasRules = list != object->end() && list->is_array();
      if (hasRules) rules = static_cast<std::int64_t>(list->size());
      if (hasRules && !list->empty()) {
        splits = true;
      } else {
        // No rules (none given, or an empty list): the rest of the traffic decides.
        const auto others = object->find("others");
        // A missing or non-text "others" means no split; any text except "direct" means one, with
        // the rule count still 0.
        splits = others != object->end() && others->is_string() && others->get<std::string>() != "direct";
      }
    }
  }
  DraxoSplitSummary summary;
  summary.splitMode = splits ? (appCount > 0 ? "mixed" : "domains") : (appCount > 0 ? "apps" : "off");
  summary.splitRules = rules;
  summary.splitApps = appCount;
  summary.splitApplied = summary.splitMode != "off";
  return summary;
}

toolkit::async::Future<DraxoSplitSummary> DraxoSplitSummary::compute(
    std::shared_ptr<toolkit::async::WorkerPool> workers, std::int64_t appCount, std::string envelopeText,
    bool hasRouting) {
  // The envelope text is not looked at here and no worker is used.
  if (!hasRouting) return toolkit::async::makeReadyFuture(fromRouting(appCount, std::nullopt, false));
  return readOn(std::move(workers), appCount, std::move(envelopeText)).future();
}

json::Json DraxoSplitSummary::props() const {
  json::Json props = json::Json::object();
  props["split_mode"] = splitMode;
  props["split_rules"] = splitRules;
  props["split_apps"] = splitApps;
  // With the mode "off" the property is left out, not sent as false.
  if (splitMode != "off") props["split_applied"] = splitApplied;
  return props;
}

}  // namespace korvel::app
