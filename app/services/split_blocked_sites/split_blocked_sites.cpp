/*
 * Reads and clears the blocked-site history from two places: BlockedOsNotifications comes first,
 * and the runner's method channel is asked only when that start does not read as available. Every
 * fetch ends by recording an availability in one process-wide State, which lastAvailability hands
 * out, so the value describes the last completed fetch. A failed fetch turns into an empty list,
 * while a failed clear reaches the caller as an exception. The runner can be asked only after
 * configure has supplied a messenger.
 */
#include "app/services/split_blocked_sites/split_blocked_sites.h"

#include <exception>
#include <utility>

#include "app/services/notifications/blocked/blocked_os_notifications.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace channels = toolkit::channels;

namespace {

struct State {
  SplitBlockedSites::Config config;
  std::string lastAvailability = SplitBlockedSites::kPending;
};

State& state() {
  static auto* s = new State;  // process-wide, never freed
  return *s;
}

bool startHasHistory() { return BlockedOsNotifications::availability().value() == SplitBlockedSites::kAvailable; }

async::Task<std::vector<BlockedSite>> fetchTask() {
  try {
    async::Future<std::vector<BlockedSite>> fromStart = BlockedOsNotifications::fetch();
    std::vector<BlockedSite> events = co_await fromStart;
    // Judged after the await, so an empty list from an available start is returned as it is and
    // the runner is not asked.
    if (startHasHistory()) {
      state().lastAvailability = SplitBlockedSites::kAvailable;
      co_return events;
    }
    async::Task<std::optional<std::string>> asking = SplitBlockedSites::_device();
    const std::optional<std::string> text = co_await asking;
    if (!text) {
      state().lastAvailability = BlockedOsNotifications::availability().value();
      co_return std::vector<BlockedSite>{};
    }
    state().lastAvailability = SplitBlockedSites::kAvailable;
    co_return BlockedSite::listFromJson(*text);
  } catch (const std::exception&) {
  }
  // Reached only through an exception. It also replaces the kAvailable set just above if reading
  // the runner's text throws.
  state().lastAvailability = SplitBlockedSites::kUnavailable;
  co_return std::vector<BlockedSite>{};
}

// Clears one place only: with an available start the runner's history is not touched. The
// availability is taken as it reads now, without a fetch first.
async::Task<> clearTask() {
  if (startHasHistory()) {
    async::Future<void> clearing = BlockedOsNotifications::clear();
    co_await clearing;
    co_return;
  }
  async::Task<std::optional<std::string>> asking = SplitBlockedSites::_device(true);
  const std::optional<std::string> answer = co_await asking;
  // A runner that did not confirm has not cleared: the page must not show it as cleared.
  if (!answer || *answer == "false") throw async::StateError("The blocked history could not be cleared");
}

}  // namespace

void SplitBlockedSites::configure(Config config) { state().config = config; }

// The reference points into the shared state, so a later fetch changes the text behind it; copy it
// to compare across fetches.
const std::string& SplitBlockedSites::lastAvailability() { return state().lastAvailability; }

async::Future<std::vector<BlockedSite>> SplitBlockedSites::fetch() { return fetchTask().future(); }

async::Future<void> SplitBlockedSites::clear() { return clearTask().future(); }

async::Future<bool> SplitBlockedSites::notificationsOn() { return BlockedOsNotifications::notificationsOn(); }

async::Future<void> SplitBlockedSites::setNotifications(bool on) { return BlockedOsNotifications::setNotifications(on); }

async::Task<std::optional<std::string>> SplitBlockedSites::_device(bool clear) {
  channels::BinaryMessenger* messenger = state().config.messenger;
  if (messenger == nullptr) co_return std::nullopt;
  std::optional<std::string> text;
  try {
    const channels::MethodChannel channel(kChannel, *messenger);
    const async::Future<channels::MethodOutcome> asked =
        channel.invokeMethod(clear ? "clearBlockedEvents" : "blockedEvents");
    const channels::MethodOutcome outcome = co_await asked;
    if (outcome.isSuccess()) {
      // A bool answer to "blockedEvents", or a success holding any other type, leaves text unset
      // and so counts as no answer.
      if (const auto* answer = outcome.value().getIf<std::string>()) {
        text = *answer;
      } else if (const auto* done = outcome.value().getIf<bool>(); done && clear) {
        // The runner confirms a clear with a truth value.
        text = *done ? "true" : "false";
      }
    }
  } catch (const std::exception&) {
  }
  co_return text;
}

}  // namespace korvel::app
