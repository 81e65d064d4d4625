/*
 * Keeps one pending renewal request, mirrors it in a preference, and opens the renewal as a full
 * page or a sheet once the app can show it. enqueue issues a token that supersedes earlier
 * requests, writes the record and starts a periodic timer; a tick that finds the app ready hands
 * over to present, which removes the record, opens and awaits the renewal, then may run restore.
 * Writes and removals pass through one chain, so they run in the order they were asked for. All
 * state sits in one static object that can change while a coroutine is suspended, so tokens and
 * scopes are compared again afterwards.
 */
#include "app/services/pending_actions/service_renewal_action.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/notifications/targets/renewal_target.h"
#include "app/services/preferences/preferences.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Completer;
using toolkit::async::Future;
using toolkit::async::makeReadyFuture;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "ServiceRenewalAction";
// A stored record is a small object of four short texts at most.
constexpr std::size_t kMaxRecordBytes = 4096;

using Token = std::shared_ptr<const int>;

struct ActionState {
  // Identity of the newest enqueue, compared by address and not by the number behind it. It is
  // null before the first enqueue and after reset, so no issue is current then.
  Token issueToken;
  std::optional<AccountRequestScope> issueScope;
  std::shared_ptr<toolkit::async::Timer> waitTimer;
  // Set from the moment a tick starts an opening until that renewal closes or fails. While it is
  // set no tick opens another, and an enqueue of the same id is ignored.
  std::optional<std::string> openingId;
  Token openingToken;
  // The tail of the chain of record changes: the completer of the last change asked for, or null
  // when none is running.
  std::shared_ptr<Completer<void>> pendingChain;
  std::optional<ServiceRenewalAction::Pending> pending;
  ServiceRenewalScreen screen;
  ServiceRenewalAction::PageOpener opener;
};

// The object is static, so a reference to it stays valid across a co_await. The values in it may
// not, which is why callers compare tokens after they resume.
ActionState& action() {
  static ActionState state;
  return state;
}

AccountRequestScope captureScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

// An id counts when the target parser gives it back unchanged: "service_renewal:42" yields "42",
// which equals the input. An id the parser refuses, or would alter, compares unequal.
bool acceptedId(const std::string& id) { return renewal_target::renewalServiceId("service_renewal:" + id) == id; }

// The test that a context is still mounted, without keeping the context itself.
CurrencyTest mountedTest(ui::BuildContext& context) {
  // A page may keep this test long after its opener is gone. The weak pointer lets the element be
  // destroyed, and the test then answers false.
  std::weak_ptr<ui::Element> element = context.element().weak_from_this();
  return [element] {
    const std::shared_ptr<ui::Element> alive = element.lock();
    return alive && alive->mounted();
  };
}

// Mounted opener, current scope, and the caller's test (empty counts as true).
CurrencyTest pageTest(CurrencyTest mounted, const AccountRequestScope& scope, CurrencyTest caller) {
  return [mounted = std::move(mounted), scope, caller = std::move(caller)] {
    // The order matters for the caller's test: it runs last, so it is not called once the opener
    // is unmounted or the session has changed.
    return mounted() && scope.isCurrentNativeSession() && (!caller || caller());
  };
}

// One enqueue: current while its scope is and it is still the newest.
struct Issue {
  // Each copy shares ownership of the same allocation, so its address cannot be reused while an
  // old issue is still around. Equal pointers therefore mean the same enqueue.
  Token token;
  AccountRequestScope scope;

  bool current() const { return action().issueToken == token && scope.isCurrentNativeSession(); }
  CurrencyTest test() const {
    // Token and scope are copied instead of capturing this, because the test is handed to pages
    // and coroutines that can outlive the Issue it came from.
    return [token = token, scope = scope] { return action().issueToken == token && scope.isCurrentNativeSession(); };
  }
};

using Change = std::function<Future<bool>(Preferences&)>;

// Changes the record after every earlier change ended; true when the change was made and
// the predicate still holds.
Task<bool> mutatePending(CurrencyTest predicate, Change change) {
  ActionState& state = action();
  // No suspension lies between reading the old tail and installing the new one, so two changes can
  // never wait for the same predecessor.
  const std::shared_ptr<Completer<void>> previous = state.pendingChain;
  const auto mine = std::make_shared<Completer<void>>();
  state.pendingChain = mine;
  std::exception_ptr error;
  bool result = false;
  try {
    if (previous) {
      Future<void> before = previous->future();
      co_await before;
    }
    // The predicate is asked three times because each co_await may let a newer enqueue or a
    // sign-out in. If 8 is enqueued while the write for 7 still waits its turn, 7 fails here and
    // never touches the preference. If 7 is already being written, the result turns false and the
    // write for 8 follows it in the chain.
    if (predicate()) {
      Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
      const std::shared_ptr<Preferences> prefs = co_await opening;
      if (predicate()) {
        Future<bool> changing = change(*prefs);
        const bool changed = co_await changing;
        result = changed && predicate();
      }
    }
  } catch (...) {
    error = std::current_exception();
  }
  // Runs after a failure too, and completes without the error. Otherwise one failed write would
  // block every later change, or make it fail in turn.
  mine->tryComplete();
  // A later change may already have made itself the tail; clearing it then would let the next
  // change overtake that one.
  if (action().pendingChain == mine) action().pendingChain.reset();
  if (error) std::rethrow_exception(error);
  co_return result;
}

std::string recordText(const std::string& id, const AccountRequestScope& scope, bool autorenew,
                       std::optional<int> preferredTermMonths) {
  json::Json record = json::Json::object();
  record["id"] = id;
  record["owner"] = scope.owner();
  // Both optional entries are left out when not asked for, so a record has two to four entries,
  // the range readRecord accepts. For id 8, no automatic renewal and a term of 6, only "id" and
  // "owner" are written.
  if (preferredTermMonths == 12) record["preferred_term_months"] = "12";
  if (autorenew) record["autorenew"] = "1";
  const json::Result<std::string> text = json::writeCompact(record, json::Utf8Policy::ReplaceInvalid);
  return text.ok() ? text.value() : std::string();
}

// The closure owns the text, and mutatePending keeps the closure as a parameter in its own frame,
// so the text lives until the write has ended.
Change writeRecord(std::string text) {
  return [text = std::move(text)](Preferences& prefs) {
    return prefs.setString(ServiceRenewalAction::kPendingKey, text);
  };
}

Change removeRecord() {
  return [](Preferences& prefs) { return prefs.remove(ServiceRenewalAction::kPendingKey); };
}

// Null means either that no screen is installed or that the app has no navigator yet. waitTick
// treats both alike and keeps waiting.
ui::NavigatorState* rootNavigator() {
  const ServiceRenewalScreen& screen = action().screen;
  return screen.rootNavigator ? screen.rootNavigator() : nullptr;
}

Future<void> pushPage(ui::BuildContext& context, ServiceRenewalPageRequest request) {
  const ServiceRenewalScreen& screen = action().screen;
  // Without a builder nothing can be shown, so the future is ready at once and a caller awaiting
  // the close is not held up.
  if (!screen.buildPage) return makeReadyFuture();
  return MyNavigator::pushToRight(context, ServiceRenewalAction::kRouteName, screen.buildPage(std::move(request)))
      .then([](const std::any&) {});
}

Future<void> showSheet(ui::BuildContext& context, ServiceRenewalPageRequest request) {
  const ServiceRenewalScreen& screen = action().screen;
  if (!screen.buildPage) return makeReadyFuture();
  // The page is built once, outside the sheet's builder. If the sheet rebuilds, it gets the same
  // widget again and the request is not handed to buildPage a second time.
  ui::WidgetPtr page = screen.buildPage(std::move(request));
  return ui::showModalBottomSheet(context, {.builder = [page](ui::BuildContext&) {
                                              return ui::SafeArea::create({.child = page});
                                            },
                                            .isScrollControlled = true,
                                            .backgroundColor = ui::Color(0x00000000)})
      .then([](const std::any&) {});
}

// The waits' steps 3 to 5: the record goes, then the renewal opens and is awaited; without
// an overlay the record is written back for the next restore.
Task<void> presentBody(Issue issue, std::string id, bool autorenew, std::optional<int> preferredTermMonths) {
  // The record goes before anything is shown, so a renewal that was already opened is not offered
  // again after a restart. The predicate is constant: the removal is not called off when the issue
  // lapses while waiting its turn.
  Task<bool> removing = mutatePending([] { return true; }, removeRecord());
  const bool removed = co_await removing;
  if (!removed || !issue.current()) co_return;
  ui::NavigatorState* navigator = rootNavigator();
  ui::OverlayState* overlay = navigator != nullptr && navigator->mounted() ? navigator->overlay() : nullptr;
  // The navigator seen by the tick may have gone during the removal. The request is then written
  // back, and present's call of restore queues it anew.
  if (overlay == nullptr || !overlay->mounted()) {
    Task<bool> writing =
        mutatePending([] { return true; }, writeRecord(recordText(id, issue.scope, autorenew, preferredTermMonths)));
    co_await writing;
    co_return;
  }
  Future<void> shown = ServiceRenewalAction::open(overlay->context(), id, autorenew,
                                                  {.accountScope = issue.scope,
                                                   .isCurrent = issue.test(),
                                                   .preferredTermMonths = preferredTermMonths});
  co_await shown;
}

Task<void> present(Issue issue, std::string id, bool autorenew, std::optional<int> preferredTermMonths) {
  std::exception_ptr error;
  // A failure is held back until the opening state is cleared. Were openingId left set, every
  // later tick would return early and no renewal would open again.
  try {
    Task<void> presenting = presentBody(issue, id, autorenew, preferredTermMonths);
    co_await presenting;
  } catch (...) {
    error = std::current_exception();
  }
  ActionState& state = action();
  // After a reset the token no longer matches, so an opening that ends late leaves the state of a
  // new run alone.
  if (state.openingToken == issue.token) {
    state.openingId.reset();
    state.openingToken.reset();
  }
  // Must come after openingId is cleared, since enqueue ignores the id that is being opened and
  // would drop a record that was written back. When a newer enqueue has taken over, its own timer
  // is already waiting and restore is not needed.
  if (issue.current()) ServiceRenewalAction::restore().ignore();
  if (error) std::rethrow_exception(error);
}

void cancel(const std::weak_ptr<toolkit::async::Timer>& timer) {
  if (const std::shared_ptr<toolkit::async::Timer> running = timer.lock()) running->cancel();
}

void waitTick(const std::weak_ptr<toolkit::async::Timer>& timer, const Issue& issue, const std::string& id,
              bool autorenew, std::optional<int> preferredTermMonths) {
  ActionState& state = action();
  if (!issue.current()) {
    cancel(timer);
    // With the same token only the scope has lapsed and the pending request is this one. With
    // another token it belongs to a newer enqueue and must stay.
    if (state.issueToken == issue.token) state.pending.reset();
    return;
  }
  // Not ready yet: the timer keeps running and the next tick, 500 ms later, asks again.
  if (rootNavigator() == nullptr || !MyAPI::hasAccessToken() || state.openingId) return;
  cancel(timer);
  // The request passes from pending to opening before present runs, so opening() already names it
  // while its record is being removed.
  state.openingId = id;
  state.openingToken = issue.token;
  state.pending.reset();
  Future<void> shown = present(issue, id, autorenew, preferredTermMonths);
  // Nobody awaits a renewal opened from a timer, so a failure is reported here.
  shown.onComplete([](const Future<void>& done) {
    if (done.hasError()) log::warning(kLogTag, "opening the pending renewal failed");
  });
}

Task<void> enqueueIssuedBody(std::string id, bool autorenew, std::optional<AccountRequestScope> accountScope,
                             std::optional<int> preferredTermMonths) {
  const AccountRequestScope scope = accountScope ? *accountScope : captureScope();
  if (!acceptedId(id)) co_return;
  ActionState& state = action();
  // Returns before a new token is made. Asking again for the service whose renewal is open
  // therefore leaves that page current.
  if (state.openingId == id) co_return;
  const std::optional<int> term = preferredTermMonths == 12 ? std::optional<int>(12) : std::nullopt;
  const Issue issue{std::make_shared<const int>(0), scope};
  // From here on older issues are no longer current: their writes are skipped or overtaken, their
  // timers stop at the next tick, and an open page's test turns false.
  state.issueToken = issue.token;
  state.issueScope = scope;
  if (!issue.current()) co_return;
  state.pending = ServiceRenewalAction::Pending{id, autorenew, term};
  Task<bool> writing = mutatePending(issue.test(), writeRecord(recordText(id, scope, autorenew, term)));
  const bool written = co_await writing;
  if (!written) {
    // Only the newest request may clear pending; when a newer enqueue caused the failed predicate,
    // pending already holds that one.
    if (action().issueToken == issue.token) action().pending.reset();
    co_return;
  }
  if (action().waitTimer) action().waitTimer->cancel();
  const auto timer = std::make_shared<toolkit::async::Timer>();
  // The timer exists before its callback so that the callback can refer to it. The reference is
  // weak because a strong one would make the timer own itself.
  const std::weak_ptr<toolkit::async::Timer> weak = timer;
  *timer = toolkit::async::Timer::periodic(ServiceRenewalAction::kWaitPeriod, [weak, issue, id, autorenew, term] {
    waitTick(weak, issue, id, autorenew, term);
  });
  action().waitTimer = timer;
}

// The stored record when it names a service of this owner: an object of two to four entries
// with "id" and "owner" texts, the owner not empty.
struct Stored {
  std::string id;
  bool autorenew = false;
  std::optional<int> preferredTermMonths;
};

std::optional<Stored> readRecord(const std::string& text, const std::string& owner) {
  const std::optional<json::Json> record = json::readBounded(text, kMaxRecordBytes);
  // An object with a fifth entry is refused whole, while an absent or non-text optional entry
  // merely counts as not asked for.
  if (!record || !record->is_object() || record->size() < 2 || record->size() > 4) return std::nullopt;
  const auto id = record->find("id");
  const auto storedOwner = record->find("owner");
  if (id == record->end() || storedOwner == record->end() || !id->is_string() || !storedOwner->is_string()) {
    return std::nullopt;
  }
  // A request made while signed out is stored with an empty owner. It is refused even if the
  // current owner is empty too.
  if (storedOwner->get_ref<const std::string&>().empty() || storedOwner->get_ref<const std::string&>() != owner) {
    return std::nullopt;
  }
  const auto textOf = [&](const char* key) -> std::string {
    const auto value = record->find(key);
    return value != record->end() && value->is_string() ? value->get<std::string>() : std::string();
  };
  return Stored{id->get<std::string>(), textOf("autorenew") == "1",
                textOf("preferred_term_months") == "12" ? std::optional<int>(12) : std::nullopt};
}

Task<void> restoreIssuedBody() {
  const AccountRequestScope scope = captureScope();
  // An enqueue that arrives while the preferences open replaces the token, and restore then gives
  // way to it instead of queueing the older record over it.
  const Token rememberedToken = action().issueToken;
  const std::optional<AccountRequestScope> rememberedScope = action().issueScope;
  const auto current = [&] {
    return scope.isCurrentNativeSession() && action().issueToken == rememberedToken &&
           (!rememberedScope || rememberedScope->isCurrentNativeSession());
  };
  if (!current()) co_return;
  Future<std::shared_ptr<Preferences>> opening = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await opening;
  if (!current()) co_return;
  const std::optional<std::string> text = prefs->getString(ServiceRenewalAction::kPendingKey);
  if (!text) co_return;
  const std::optional<Stored> stored = readRecord(*text, scope.owner());
  if (!stored) {
    // The preference is one slot for all accounts. Leaving the record lets its owner restore it
    // later, unless a new enqueue overwrites it first.
    log::info(kLogTag, "the stored renewal is unreadable or another account's: left as it is");
    co_return;
  }
  if (!current()) co_return;
  // The remembered scope is passed on so that a record queued again stays bound to the session of
  // the earlier request, not to one captured later.
  Future<void> queued = ServiceRenewalAction::enqueue(
      stored->id, stored->autorenew,
      {.accountScope = rememberedScope ? *rememberedScope : scope, .preferredTermMonths = stored->preferredTermMonths});
  co_await queued;
}

}  // namespace

Future<void> ServiceRenewalAction::openPage(ui::BuildContext& context, std::string serviceId, AccountRequestScope scope,
                                            PageOptions options) {
  if (!context.mounted() || !scope.isCurrentNativeSession() || (options.isCurrent && !options.isCurrent())) {
    return makeReadyFuture();
  }
  if (action().opener) return action().opener(context, std::move(serviceId), std::move(scope), std::move(options));
  // The test copies the scope, so it has to be built before the scope is moved into the request.
  CurrencyTest test = pageTest(mountedTest(context), scope, options.isCurrent);
  return pushPage(context, {.accountScope = std::move(scope),
                            .isCurrent = std::move(test),
                            .serviceId = std::move(serviceId),
                            .useReferralBalance = false,
                            .preferredTermMonths = options.preferredTermMonths,
                            .fullPage = true,
                            .initialSubscribe = options.initialSubscribe,
                            .forcePay = options.forcePay});
}

Future<void> ServiceRenewalAction::open(ui::BuildContext& context, std::string serviceId, bool autorenew,
                                        OpenOptions options) {
  AccountRequestScope scope = options.accountScope ? *options.accountScope : captureScope();
  if (!context.mounted() || !scope.isCurrentNativeSession() || (options.isCurrent && !options.isCurrent())) {
    return makeReadyFuture();
  }
  if (autorenew) {
    // Title, body and time are not passed on, as the full page takes none of them. The caller's
    // test goes unwrapped, because openPage adds the mounted and scope checks itself.
    return openPage(context, std::move(serviceId), std::move(scope),
                    {.preferredTermMonths = options.preferredTermMonths,
                     .isCurrent = std::move(options.isCurrent),
                     .initialSubscribe = true});
  }
  CurrencyTest test = pageTest(mountedTest(context), scope, options.isCurrent);
  return showSheet(context, {.accountScope = std::move(scope),
                             .isCurrent = std::move(test),
                             .serviceId = std::move(serviceId),
                             .title = std::move(options.title),
                             .body = std::move(options.body),
                             .at = options.at,
                             .useReferralBalance = false,
                             .preferredTermMonths = options.preferredTermMonths,
                             .fullPage = false,
                             .initialSubscribe = false,
                             .forcePay = false});
}

Future<void> ServiceRenewalAction::enqueue(std::string serviceId, bool autorenew, EnqueueOptions options) {
  return enqueueIssuedBody(std::move(serviceId), autorenew, std::move(options.accountScope),
                           options.preferredTermMonths);
}

Future<void> ServiceRenewalAction::restore() { return restoreIssuedBody(); }

std::optional<ServiceRenewalAction::Pending> ServiceRenewalAction::pending() { return action().pending; }
std::optional<std::string> ServiceRenewalAction::opening() { return action().openingId; }

void ServiceRenewalAction::setScreen(ServiceRenewalScreen screen) { action().screen = std::move(screen); }

bool ServiceRenewalAction::canOpenPage() {
  // An opener alone is enough for openPage, but the sheet that open shows still needs buildPage.
  return static_cast<bool>(action().opener) || static_cast<bool>(action().screen.buildPage);
}

void ServiceRenewalAction::setPageOpener(PageOpener opener) { action().opener = std::move(opener); }

void ServiceRenewalAction::reset() {
  ActionState& state = action();
  if (state.waitTimer) state.waitTimer->cancel();
  state.waitTimer.reset();
  // Clearing the token makes every outstanding issue stale at once: suspended coroutines stop at
  // their next check and pages still open see their test fail.
  state.issueToken.reset();
  state.issueScope.reset();
  state.openingId.reset();
  state.openingToken.reset();
  state.pendingChain.reset();
  state.pending.reset();
  state.screen = {};
  state.opener = {};
}

}  // namespace korvel::app
