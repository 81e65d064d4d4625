// The poll pass of the active notice start (one paced notice at most per pass) and the taps
// on the notices it showed.

#include <exception>
#include <regex>
#include <utility>

#include "app/localization/app_locale.h"
#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "lib/log/log.h"
#include "app/services/notifications/blocked/blocked_os_snapshot.h"
#include "app/services/notifications/blocked/custody/blocked_os_ledger.h"
#include "app/services/notifications/blocked/notices/blocked_os_notice_builder.h"
#include "app/services/notifications/blocked/notices/blocked_os_safe_display.h"
#include "app/services/notifications/blocked/notices/blocked_os_text.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/site/korvel_outbound_links.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

// One pass reads the history, lets the start's gate pick at most one event and hands that to the
// notifier. The start is taken by value, so the coroutine keeps it alive across its waits even if
// it is retired meanwhile.
async::Task<> pollTask(BlockedOsStartPtr start) {
  if (start->polling || !start->enabled || !BlockedOsNotifications::_holds(start)) co_return;
  // Set before the first wait, so a pass begun while this one is waiting returns at the test
  // above. Otherwise two passes could interleave on the same gate.
  start->polling = true;
  try {
    async::Future<std::vector<BlockedSite>> fetching = BlockedOsNotifications::fetch();
    const std::vector<BlockedSite> history = co_await fetching;
    // The account or the active start may have changed during the fetch, so this is tested again
    // before the gate sees the history.
    if (BlockedOsNotifications::_holds(start)) {
      const std::optional<BlockedSite> event = start->gate.next(history);
      // Host and rule reach the notice only in the form blockedOsSafeDisplay gives back. If either
      // yields none, the pass shows nothing and reports no fact.
      const std::optional<std::string> host = event ? blockedOsSafeDisplay(event->host) : std::nullopt;
      const std::optional<std::string> rule = event ? blockedOsSafeDisplay(event->rule) : std::nullopt;
      if (host && rule) {
        const bool companyEvent = event->source == "company";
        // One company event is enough: from then on configuration() uses the company texts and a
        // tap opens the company explanation, whichever event the tapped notice was about.
        if (companyEvent) start->company = true;
        const BlockedOsText text = BlockedOsText::forSource(AppLocale::code(), companyEvent);
        BlockedOsNotice notice = makeBlockedOsNotice(start->owner, event->seq, *host, *rule, text);
        async::Future<bool> showing = LocalNotifier::showBlockedOwned(std::move(notice));
        const bool shown = co_await showing;
        // A false from the notifier is an ordinary outcome and carries no error flag; a throw goes
        // to the handler below and is reported as an error.
        BlockedOsNotifications::_fact(start, shown ? "os_submitted" : "suppressed");
      }
    }
  } catch (const std::exception& e) {
    log::debug("blocked_os", std::string("BlockedOs: poll pass failed: ") + e.what());
    if (BlockedOsNotifications::_holds(start)) BlockedOsNotifications::_fact(start, "os_submission_failed", true);
  }
  // Reached after a shown notice, a skipped one and a caught failure alike; a flag left set would
  // end polling for this start.
  start->polling = false;
}

// Takes 36 characters, hyphens included; the same id with upper-case digits is refused.
bool isLowerNoticeId(const std::string& text) {
  static const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  return std::regex_match(text, pattern);
}

bool textIs(const json::Json& object, std::string_view key, std::string_view wanted) {
  return json::isText(json::presentMember(object, key), wanted);
}

// The native side's receipt of one of its own notices, for this start as it now stands.
bool nativeReceiptMatches(const BlockedOsStart& start, const json::Json& receipt, const std::string& noticeId) {
  const BlockedOsOwner& owner = *start.owner;
  const std::optional<std::int64_t> schema = json::integerMember(receipt, "schema_version");
  // Read by hand to cover the full unsigned 64-bit range. A negative number becomes none before
  // the cast, since -1 cast to unsigned would turn into 18446744073709551615.
  const std::optional<std::uint64_t> generation = [&]() -> std::optional<std::uint64_t> {
    const json::Json* value = json::presentMember(receipt, "current_native_generation");
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    const auto signedValue = value->get<std::int64_t>();
    return signedValue >= 0 ? std::optional(static_cast<std::uint64_t>(signedValue)) : std::nullopt;
  }();
  // A missing schema or generation is an empty optional and compares unequal. The start's own
  // optionals are tested before they are dereferenced, so a start that has not yet learnt its
  // scope, generations or applied digest matches no receipt.
  return schema == 1 && textIs(receipt, "owner_epoch", owner.ownerEpoch()) && textIs(receipt, "notice_id", noticeId) &&
         textIs(receipt, "command_nonce", owner.commandNonce()) && textIs(receipt, "service_id", owner.serviceId()) &&
         textIs(receipt, "payload_sha256", owner.payloadSha256()) && textIs(receipt, "auth_binding", start.authBinding) &&
         start.profileScope && textIs(receipt, "owner_start_profile_scope", *start.profileScope) &&
         start.ownerStartHistoryGeneration &&
         textIs(receipt, "owner_start_history_generation", *start.ownerStartHistoryGeneration) &&
         start.historyGeneration && textIs(receipt, "current_history_generation", *start.historyGeneration) &&
         generation == start.nativeGeneration && start.appliedPayloadSha256 &&
         textIs(receipt, "current_applied_payload_sha256", *start.appliedPayloadSha256);
}

// Checks run from cheap to costly: button, payload shape, restored start, local ledger, then the
// native side. A tap that fails one of them ends silently, with no fact and no page opened.
async::Task<> tapTask(std::string payload, std::optional<int> id, std::optional<std::string> actionId) {
  // No button, an empty one, the explain button or an action id equal to the payload all count as
  // a tap on the notice; another button is ignored.
  if (actionId && !actionId->empty() && *actionId != BlockedOsNotifications::kExplainAction && *actionId != payload) {
    co_return;
  }
  const std::optional<json::Json> decoded = decodeBlockedOsText(payload);
  // Exactly three members are allowed: kind, notice_id and owner_epoch. A payload with a fourth is
  // refused even if those three are right.
  if (!decoded || decoded->size() != 3 || !textIs(*decoded, "kind", BlockedOsNotice::kPayloadKind)) co_return;
  const std::optional<std::string> noticeId = json::textMember(*decoded, "notice_id");
  const std::optional<std::string> epoch = json::textMember(*decoded, "owner_epoch");
  if (!noticeId || !isLowerNoticeId(*noticeId) || !epoch) co_return;

  // The tap may arrive before the app has its start back, so current() is read only after the
  // restore has finished.
  async::Future<void> restoring = BlockedOsNotifications::restoreForTap();
  co_await restoring;
  const BlockedOsStartPtr start = BlockedOsNotifications::current();
  // A notice from an earlier start carries another epoch and is dropped here, even when the
  // account is the same.
  if (!start || !start->owner->isCurrent() || *epoch != start->owner->ownerEpoch()) co_return;

  async::Future<bool> checking = BlockedOsLedger::ownsTap(start->owner, id, *noticeId);
  bool owned = co_await checking;
  // Notices the native side showed itself may be absent from the app's ledger, so it is asked, but
  // only for a start marked as having such a producer.
  if (!owned && start->nativeNoticeProducer) {
    async::Future<std::vector<BlockedSite>> fetching = BlockedOsNotifications::fetch();
    co_await fetching;
    // The fetched list is not used; the call is awaited for its effect on the start and the
    // availability. The receipt is requested only if a valid snapshot stands behind both.
    if (BlockedOsNotifications::isCurrentReceipt(start) &&
        BlockedOsNotifications::availability().value() == "available") {
      channels::EncodableMap ask = start->selectors();
      // The selectors arrive naming a snapshot request; the same custody values go out here under
      // the notice request.
      ask.set("draxo_request", "block_notice_notice");
      ask.set("notice_id", *noticeId);
      async::Future<channels::EncodableValue> asking = BlockedOsNotifications::_request(std::move(ask));
      const std::optional<json::Json> receipt = decodeBlockedOsReply(co_await asking);
      // A reply that is not a JSON object text decodes to none and leaves the tap unowned.
      owned = receipt && nativeReceiptMatches(*start, *receipt, *noticeId);
    }
  }
  // Tested once more because the ledger and the native side were both waited for.
  if (!owned || !BlockedOsNotifications::_holds(start)) co_return;
  BlockedOsNotifications::_fact(start, "explanation_requested");
  const std::string link =
      start->company ? BlockedOsNotifications::companyExplanation() : BlockedOsNotifications::explanation();
  // Stays false when the launch throws, so a refused launch and a thrown one both end as
  // "explanation_open_failed" with the error flag.
  bool opened = false;
  try {
    async::Future<bool> launching = launchUrl(link, LaunchMode::externalApplication);
    opened = co_await launching;
  } catch (const std::exception&) {
  }
  BlockedOsNotifications::_fact(start, opened ? "explanation_opened" : "explanation_open_failed", !opened);
}

}  // namespace

// Without a start the caller still gets a future, already completed, and can await it like any
// other.
async::Future<void> BlockedOsNotifications::_poll(BlockedOsStartPtr start) {
  if (!start) return async::makeReadyFuture();
  return pollTask(std::move(start)).future();
}

async::Future<void> BlockedOsNotifications::handleTap(std::string payload, std::optional<int> id,
                                                      std::optional<std::string> actionId) {
  return tapTask(std::move(payload), id, std::move(actionId)).future();
}

}  // namespace korvel::app
