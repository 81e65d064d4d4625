#pragma once

// ZelController: the one conversation with the assistant: whether its panel is open, the
// loaded history, the message being sent, the last error, the unread-reply counter, a
// draft handed over by other screens, and the bookkeeping of the actions the assistant
// proposes. It talks to the backend's assistant endpoints and never touches a screen: the
// panel, the action cards, the trigger and the device actions read its state, call its
// operations and rebuild when it notifies.
//
//   ZelController& zel = ZelController::instance();
//   zel.openWithDraft(report);                        // another screen asks for help
//   co_await zel.load();                              // newest history page
//   bool sent = co_await zel.send(text, "en", zelRouteObserver()->screen(), clientState);
//   std::optional<json::Json> result = co_await zel.act(action);         // a server action
//   bool done = co_await zel.actLocal(action, perform, originIsCurrent);  // a device action
//   handle = zel.addScopedListener([] { rebuild(); });
//
// Every operation captures the generation (raised by reset) and the account scope when it
// starts and re-checks both after each wait: a result for a superseded conversation or
// account changes nothing, not even `busy`. Failures never escape load, send, clear and
// act: they become the translation key in errorKey(). Definitions by concept:
// zel_controller.cpp (state, opening, errors, reset), controller/zel_controller_history.cpp
// (load, clear), controller/zel_controller_send.cpp, controller/zel_controller_actions.cpp
// (act, actLocal, completeLocal, autoConfirmDeviceActions),
// controller/zel_controller_local_results.cpp (the local result queue and its delivery),
// controller/zel_controller_checkout.cpp (resolveCheckout).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/features/assistant/models/zel_action.h"
#include "app/features/assistant/models/zel_checkout_context.h"
#include "app/features/assistant/models/zel_message.h"
#include "app/features/assistant/transactions/zel_history_export_source.h"
#include "app/services/call_results/account_request_scope.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Reads the checkout context for an account scope while the test holds (zelReadCheckoutContext).
using ZelCheckoutReader =
    std::function<toolkit::async::Future<std::optional<ZelCheckoutContext>>(AccountRequestScope, CurrencyTest)>;
// The wait between message retries.
using ZelDelay = std::function<toolkit::async::Future<void>(time::Duration)>;
// The client state of a message ({"vpn", "protocol", ...}) or none; built by the panel.
using ZelClientStateProvider = std::function<toolkit::async::Future<std::optional<json::Json>>()>;
// A device action's work, given its is-current test; answers success.
using ZelPerform = std::function<toolkit::async::Future<bool>(CurrencyTest)>;
// The translation key of a failed device action, when the caller knows a better one.
using ZelFailureKey = std::function<std::optional<std::string>()>;

struct ZelControllerOptions {
  // Unset: zelReadCheckoutContext.
  ZelCheckoutReader readCheckoutContext;
  // Unset: a plain timer wait on the current executor.
  ZelDelay delay;
};

struct ZelLoadOptions {
  // The next older page instead of the newest.
  bool older = false;
};

struct ZelActOptions {
  bool cancel = false;
};

struct ZelCheckoutOptions {
  // Unset: captured at the call.
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

struct ZelAutoConfirmOptions {
  // Unset: captured at the call.
  std::optional<AccountRequestScope> accountScope;
  // The name of a route just pushed (one of the screens an action may open).
  std::optional<std::string> openedScreen;
  // The tunnel reports connected, for the service with this id (none: not known).
  bool vpnConnected = false;
  std::optional<std::string> connectedServiceId;
};

class ZelController : public toolkit::async::ChangeNotifier, public ZelHistoryExportSource {
 public:
  // The messages this app sends its text in at most (UTF-8 bytes, after trimming).
  static constexpr std::size_t kMaxMessageBytes = 8000;
  static constexpr int kMaxMessageRetries = 3;
  static constexpr const char* kHistoryExportUrl = "/api/assistant/history/export";

  // The process's controller (created on first use, never freed).
  static ZelController& instance();

  explicit ZelController(ZelControllerOptions options = {});

  // ---- opening and drafts

  // Flips the panel; opening it clears the unread count.
  void toggle();
  // Ignores a text that is empty once trimmed; else records "zel_opened" {"via": "draft"},
  // keeps the text as given and opens the panel.
  void openWithDraft(std::string draft);
  // The draft waiting for the panel, handed over once (no notify).
  std::optional<std::string> takeDraft();
  // Closes the panel (the draft stays).
  void close();
  // The draft as it stands ("" without one), and its replacement by the panel's composer.
  std::string draft() const { return _draft.value_or(""); }
  void setDraft(std::string text);

  // ---- the conversation

  // The newest history page, or with `older` the next older one; refused while busy.
  toolkit::async::Task<> load(ZelLoadOptions options = {});
  // Sends one user message (or the pending one again) and appends the exchange; true when
  // the reply arrived.
  toolkit::async::Task<bool> send(std::string text, std::string locale, std::string screen,
                                  ZelClientStateProvider clientState);
  // Deletes the history on the server, then resets (and counts as loaded).
  toolkit::async::Task<> clear();
  // Forgets the conversation of this account; every running operation becomes stale.
  void reset();
  // Raises an error without a request.
  void showError(std::string key);

  // ---- actions

  // Confirms (or cancels) a server action; its result map, or none when refused or failed.
  toolkit::async::Task<std::optional<json::Json>> act(ZelActionPtr action, ZelActOptions options = {});
  // Runs a device action: "processing" while perform runs, then "completed" or "failed",
  // with the local result queued for the server.
  toolkit::async::Task<bool> actLocal(ZelActionPtr action, ZelPerform perform, std::function<bool()> originIsCurrent,
                                      ZelFailureKey failureKey = nullptr);
  // Shows the action completed and queues the local result (device kinds only).
  void completeLocal(const ZelActionPtr& action, std::optional<AccountRequestScope> accountScope = std::nullopt);
  // Delivers the queued local results (single flight; completes when the delivery ends).
  toolkit::async::Future<void> flushLocalResults();
  // Completes the device actions whose effect the app saw by itself.
  void autoConfirmDeviceActions(ZelAutoConfirmOptions options);

  // ---- history export

  // The whole history as the export document; "zel_unavailable" while the server offers no
  // export or an operation runs, "zel_sign_in" when the account or conversation changes.
  toolkit::async::Future<std::string> exportHistory() override;
  toolkit::async::ListenerHandle listen(std::function<void()> changed) override {
    return addScopedListener(std::move(changed));
  }

  // ---- checkout context

  toolkit::async::Future<std::optional<ZelCheckoutContext>> resolveCheckout(ZelCheckoutOptions options = {});

  // ---- state

  bool isOpen() const { return _isOpen; }
  bool busy() const override { return _busy; }
  bool loaded() const { return _loaded; }
  const std::optional<std::string>& errorKey() const { return _errorKey; }
  const std::optional<int>& errorRevision() const { return _errorRevision; }
  int errorSerial() const { return _errorSerial; }
  const std::optional<std::string>& nextCursor() const { return _nextCursor; }
  bool historyExportAvailable() const { return _historyExportAvailable; }
  // Oldest first.
  const std::vector<ZelMessage>& messages() const { return _messages; }
  const std::map<std::string, ZelActionPtr>& actionOverrides() const { return _actionOverrides; }
  const std::map<std::string, json::Json>& actionResults() const { return _actionResults; }
  const std::set<std::string>& uncertainActionIds() const { return _uncertainActionIds; }
  const std::map<std::string, int>& uncertainRevisions() const { return _uncertainRevisions; }
  const std::optional<json::Json>& pendingRequest() const { return _pendingRequest; }
  int generation() const override { return _generation; }
  int unreadCount() const { return _unreadCount; }
  const std::optional<ZelCheckoutContext>& checkoutContext() const { return _checkoutContext; }
  // The state an action is shown in: its override, else the action itself.
  ZelActionPtr shownAction(const ZelActionPtr& action) const;
  // The ids of the actions whose local results wait for delivery, oldest first.
  std::vector<std::string> queuedLocalResultIds() const;

  // The translation key of a failure.
  static std::string _error(const std::exception_ptr& failure);

 private:
  struct LocalResult {
    AccountRequestScope accountScope;
    json::Json body;
  };
  using LocalResultPtr = std::shared_ptr<const LocalResult>;
  struct Running;
  using Transport = std::function<toolkit::async::Task<json::Json>(std::string path, std::string method,
                                                                    std::optional<json::Json> body)>;

  // ---- helpers shared by the operations
  Transport _ownedTransport(AccountRequestScope scope, CurrencyTest isCurrent) const;
  CurrencyTest _currentTest(int generation, const AccountRequestScope& scope) const;
  void _raise(const std::string& key, int revision);
  void _beginBusy();
  void _endBusy(int generation);
  static AccountRequestScope _captureScope();
  static int _accountRevision();

  // ---- history and send
  static toolkit::async::Task<> _loadTask(ZelController* self, bool older);
  static toolkit::async::Task<> _clearTask(ZelController* self);
  static toolkit::async::Task<bool> _sendTask(ZelController* self, std::string text, std::string locale,
                                              std::string screen, ZelClientStateProvider clientState);
  static toolkit::async::Task<json::Json> _postMessage(ZelController* self, Transport transport, json::Json body,
                                                       CurrencyTest isCurrent);
  void _applyHistoryPage(const std::vector<ZelMessage>& received, const json::Json& data, bool older);

  // ---- actions
  static toolkit::async::Task<std::optional<json::Json>> _actTask(ZelController* self, ZelActionPtr action,
                                                                  bool cancel);
  static toolkit::async::Task<bool> _actLocalTask(ZelController* self, ZelActionPtr action, ZelPerform perform,
                                                  std::function<bool()> originIsCurrent, ZelFailureKey failureKey);
  void _reportLocal(const ZelActionPtr& action, std::string_view status, const AccountRequestScope& scope,
                    std::optional<std::string> errorCode = std::nullopt);
  static toolkit::async::Task<> _sendLocalResults(ZelController* self, int generation);
  bool _evictExact(const std::string& id, const LocalResultPtr& entry);
  bool _holdsLocalResult(const std::string& id) const;

  // ---- checkout
  static toolkit::async::Task<std::optional<ZelCheckoutContext>> _resolution(ZelController* self,
                                                                             AccountRequestScope scope,
                                                                             CurrencyTest isCurrent, int serial);
  static toolkit::async::Task<std::optional<ZelCheckoutContext>> _shareResolution(
      toolkit::async::Future<std::optional<ZelCheckoutContext>> running, CurrencyTest isCurrent);

  bool _isOpen = false;
  bool _busy = false;
  bool _loaded = false;
  std::optional<std::string> _errorKey;
  std::optional<int> _errorRevision;
  int _errorSerial = 0;
  std::optional<std::string> _nextCursor;
  bool _historyExportAvailable = false;
  std::vector<ZelMessage> _messages;
  std::map<std::string, ZelActionPtr> _actionOverrides;
  std::map<std::string, json::Json> _actionResults;
  std::set<std::string> _uncertainActionIds;
  std::map<std::string, int> _uncertainRevisions;
  std::optional<json::Json> _pendingRequest;
  std::optional<AccountRequestScope> _pendingScope;
  int _generation = 0;
  int _unreadCount = 0;
  std::optional<std::string> _draft;
  std::optional<ZelCheckoutContext> _checkoutContext;
  std::optional<toolkit::async::Future<std::optional<ZelCheckoutContext>>> _checkoutResolution;
  std::optional<AccountRequestScope> _checkoutScope;
  // Tells the running resolution from a later one.
  int _checkoutSerial = 0;
  std::optional<bool> _checkoutFieldsAccepted;
  std::map<std::string, std::string> _confirmRequestIds;
  // Insertion order; one entry per action id, a newer result replacing it in place.
  std::vector<std::pair<std::string, LocalResultPtr>> _localResults;
  std::optional<toolkit::async::Future<void>> _localFlush;
  int _localSerial = 0;
  ZelCheckoutReader _readCheckoutContext;
  ZelDelay _delay;
};

// The checkout context of the account scope: its account info for checkout, bounded by 6 s.
toolkit::async::Future<std::optional<ZelCheckoutContext>> zelReadCheckoutContext(AccountRequestScope scope,
                                                                               CurrencyTest isCurrent);

}  // namespace korvel::app
