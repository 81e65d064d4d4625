/*
 * Turns an IPv6 recall into a small JSON object and back, and moves it through the preferences in
 * tasks that catch their own exceptions. save builds the JSON at the call and queues only the
 * write; load queues a read that ends in fromStored, where the trial id decides whether the text
 * counts. The operations of one memory share its serial queue, so a load called after a save runs
 * after it.
 */
#include "app/features/nopay/engine/memories/nopay_ipv6_memory.h"

#include <string>
#include <utility>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

namespace async = toolkit::async;

async::Task<void> saveTask(json::Json stored) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    std::string text = json::writeCompact(stored, json::Utf8Policy::ReplaceInvalid).value();
    co_await prefs->setString(std::string(NopayIpv6Memory::kKey), std::move(text));
  } catch (...) {
  }
}

async::Task<std::optional<NopayIpv6Recall>> loadTask(std::int64_t trialId) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(NopayIpv6Memory::kKey);
    if (!text) co_return std::nullopt;
    const std::optional<json::Json> value = json::readBounded(*text, NopayIpv6Memory::kMaxStoredBytes);
    if (!value) co_return std::nullopt;
    co_return NopayIpv6Memory::fromStored(*value, trialId);
  } catch (...) {
    co_return std::nullopt;
  }
}

async::Task<void> clearTask() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->remove(std::string(NopayIpv6Memory::kKey));
  } catch (...) {
  }
}

}  // namespace

json::Json NopayIpv6Memory::toStored(std::int64_t trialId, const NopayIpv6Recall& recall) {
  json::Json out = json::Json::object();
  out["trial_id"] = trialId;
  out["available"] = recall.state.available;
  out["enabled"] = recall.state.enabled;
  // An unknown flag leaves the key out, so fromStored reads it back as none and not as false.
  if (recall.profile) out["profile"] = *recall.profile;
  return out;
}

std::optional<NopayIpv6Recall> NopayIpv6Memory::fromStored(const json::Json& stored, std::int64_t trialId) {
  // A missing id, or one that is not a number, gives none from jInt and so never equals trialId.
  if (!stored.is_object() || jInt(stored, "trial_id") != trialId) return std::nullopt;
  NopayIpv6Recall recall;
  recall.state.available = jBoolOr(stored, "available", false);
  // The defaults differ: a stored {"trial_id":9} reads as available false, enabled true and
  // profile none.
  recall.state.enabled = jBoolOr(stored, "enabled", true);
  recall.profile = jBool(stored, "profile");
  return recall;
}

async::Future<void> NopayIpv6Memory::save(std::int64_t trialId, NopayIpv6Recall recall) {
  json::Json stored = toStored(trialId, recall);
  // saveTask takes its argument by value, so the coroutine owns a copy and does not depend on the
  // lambda living on.
  return _queue->add([stored = std::move(stored)]() { return saveTask(stored); });
}

async::Future<std::optional<NopayIpv6Recall>> NopayIpv6Memory::load(std::int64_t trialId) {
  return _queue->add([trialId]() { return loadTask(trialId); });
}

async::Future<void> NopayIpv6Memory::clear() {
  return _queue->add([]() { return clearTask(); });
}

}  // namespace korvel::app
