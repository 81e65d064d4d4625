/*
 * Reads the account's subscription slots leniently from JSON and narrows them by tier or by who
 * bills them. getSubscriptionSlots sends the request, checks that the answer is still wanted,
 * parses it and passes it through forTier. The filters leave their object unchanged and return
 * another value: the same totals when nothing was dropped, otherwise totals summed again from the
 * sources kept. Failed or outdated reads end in the shared empty value, so callers need no error
 * path.
 */
#include "app/services/checkout/subscription_slots.h"

#include <utility>

#include "app/services/api/frame/caller_account_call.h"
#include "app/services/api/frame/log_redaction.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/log/log.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

// An integer as it stands; any other value from its text; 0 when that is no integer.
std::int64_t countOf(const json::Json& object, const char* key) {
  // An absent member counts as 0, like one that cannot be read.
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return 0;
  if (std::optional<std::int64_t> whole = json::integerValue(*value)) return *whole;
  // The text route lets "3" count as 3, while "many" gives 0.
  return text::integerText(json::valueText(*value)).value_or(0);
}

bool storeBilled(const SubscriptionSlotSource& source) {
  return source.managedBy == "apple" || source.managedBy == "google";
}

// Adds up the totals from the sources, ignoring what the backend sent as totals. The sums are made
// before the move, which leaves the parameter without its contents.
SubscriptionSlots summed(std::vector<SubscriptionSlotSource> sources) {
  SubscriptionSlots slots;
  for (const SubscriptionSlotSource& source : sources) {
    slots.quantity += source.quantity;
    slots.available += source.free;
  }
  slots.sources = std::move(sources);
  return slots;
}

}  // namespace

SubscriptionSlotSource SubscriptionSlotSource::fromJson(const json::Json& value) {
  SubscriptionSlotSource source;
  // Absent members keep the struct's defaults, so a source without "managed_by" stays "gateway".
  if (const json::Json* tier = json::presentMember(value, "vpn_tier")) source.vpnTier = json::valueText(*tier);
  if (const json::Json* manager = json::presentMember(value, "managed_by")) source.managedBy = json::valueText(*manager);
  source.recurringId = countOf(value, "recurring_id");
  source.quantity = countOf(value, "quantity");
  source.free = countOf(value, "free");
  return source;
}

std::string SubscriptionSlotSource::label(const toolkit::l10n::Localizations& texts) const {
  if (managedBy == "apple") return texts.tr("slot_source_apple");
  if (managedBy == "google") return texts.tr("slot_source_google");
  return texts.tr("slot_source_gateway", {{"id", std::to_string(recurringId)}});
}

SubscriptionSlots SubscriptionSlots::fromJson(const json::Json& value) {
  SubscriptionSlots slots;
  // The totals are read on their own and not checked against the sources, so the two may differ
  // until a filter drops something.
  slots.quantity = countOf(value, "quantity");
  slots.available = countOf(value, "available");
  if (const json::Json* sources = json::presentMember(value, "sources"); sources != nullptr && sources->is_array()) {
    for (const json::Json& entry : *sources) {
      if (entry.is_object()) slots.sources.push_back(SubscriptionSlotSource::fromJson(entry));
    }
  }
  return slots;
}

SubscriptionSlots SubscriptionSlots::forTier(const std::string& tier) const {
  // Without sources there is nothing to sort by tier, and summing an empty list would turn the
  // backend's totals into 0.
  if (sources.empty()) return *this;
  const bool shared = tier == "shared";
  std::vector<SubscriptionSlotSource> kept;
  for (const SubscriptionSlotSource& source : sources) {
    // Both sides are reduced to shared or not shared. For tier "personal", a source with tier ""
    // and 1 free is kept and a "shared" one with 2 free is dropped, giving available 1.
    if ((source.vpnTier == "shared") == shared) kept.push_back(source);
  }
  // Equal sizes mean nothing was dropped, so the backend's totals are kept instead of new sums.
  if (kept.size() == sources.size()) return *this;
  return summed(std::move(kept));
}

SubscriptionSlots SubscriptionSlots::withoutStore() const {
  // As in forTier, totals without sources are passed on, so they may include slots billed by a
  // store.
  if (sources.empty()) return *this;
  std::vector<SubscriptionSlotSource> kept;
  for (const SubscriptionSlotSource& source : sources) {
    if (!storeBilled(source)) kept.push_back(source);
  }
  if (kept.size() == sources.size()) return *this;
  return summed(std::move(kept));
}

std::optional<SubscriptionSlotSource> SubscriptionSlots::storeSource(const std::string& store) const {
  for (const SubscriptionSlotSource& source : sources) {
    // Tests the slots held, not the free ones: a store subscription whose slots are all taken is
    // still found.
    if (source.managedBy == store && source.quantity > 0) return source;
  }
  return std::nullopt;
}

std::vector<SubscriptionSlotSource> SubscriptionSlots::withFreeSlots() const {
  std::vector<SubscriptionSlotSource> free;
  for (const SubscriptionSlotSource& source : sources) {
    if (source.free > 0) free.push_back(source);
  }
  return free;
}

std::string SubscriptionSlots::describeFreeSlots(const toolkit::l10n::Localizations& texts) const {
  std::string lines;
  for (const SubscriptionSlotSource& source : withFreeSlots()) {
    // The line feed goes before each line but the first, so the text never ends with one.
    if (!lines.empty()) lines += '\n';
    lines += texts.tr("slot_source_free", {{"name", source.label(texts)}, {"count", std::to_string(source.free)}});
  }
  return lines;
}

const SubscriptionSlots& noSubscriptionSlots() {
  // Made on the first call and never deleted, so the reference stays valid even while other
  // statics are destroyed at exit.
  static const SubscriptionSlots* none = new SubscriptionSlots();
  return *none;
}

toolkit::async::Task<SubscriptionSlots> getSubscriptionSlots(GetSubscriptionSlotsArgs args) {
  // These copies are needed after the wait, when the scope and test in args have been moved into
  // the call.
  const std::string tier = args.tier;
  const AccountRequestScope scope = args.accountScope;
  const CurrencyTest wanted = args.isCurrent;
  toolkit::async::Task<DataOrFailure<json::Json>> calling = callerAccountCall({
      .name = "subscription slots",
      .path = "/subscriptions/slots",
      .queryParameters = {{"vpn_tier", tier}},
      .envelope = {.expect = EnvelopeData::object},
      .accountScope = std::move(args.accountScope),
      .isCurrent = std::move(args.isCurrent),
  });
  DataOrFailure<json::Json> data = co_await calling;
  const bool current = scope.isCurrent() && (!wanted || wanted());
  // Checked before the failure branch, so a read that nobody wants any more is not logged as
  // failed.
  if (!current) co_return noSubscriptionSlots();
  if (!data.isSuccess()) {
    log::debug("API", "⚠️ [API] getSubscriptionSlots failed: " + redactedForLog(data.message().value_or("")));
    co_return noSubscriptionSlots();
  }
  // The tier is also sent in the query; filtering again keeps sources of the other tier out should
  // the reply contain them.
  co_return SubscriptionSlots::fromJson(*data.data()).forTier(tier);
}

}  // namespace korvel::app
