/*
 * Keeps the panel flag, the draft, the error and the reset of the conversation, and gives the
 * longer operations their transport and their test for being out of date. An operation notes the
 * generation and the account scope at its start; reset raises the generation, which turns the test
 * from _currentTest false and makes _endBusy ignore late finishers. Public changes notify after
 * their fields are set, while _raise and _beginBusy leave notifying to the caller.
 */
#include "app/features/assistant/zel_controller.h"

#include <utility>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/assistant/assistant_request.h"
#include "app/services/assistant/zel_request_failure.h"
#include "app/services/call_results/account_request_superseded.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The owned transport's call: the scope and the test are required before the request and
// again after its answer or failure.
async::Task<json::Json> ownedCall(AccountRequestScope scope, CurrencyTest isCurrent, std::string path,
                                  std::string method, std::optional<json::Json> body) {
  // An empty isCurrent counts as true. The references point at the coroutine's own parameters,
  // which live in its frame across the wait.
  auto current = [&scope, &isCurrent] { return scope.isCurrent() && (!isCurrent || isCurrent()); };
  if (!current()) throw ZelFormatException("zel_sign_in");
  json::Json data;
  std::exception_ptr failure;
  try {
    AssistantRequestArgs args{.accountScope = scope, .data = std::move(body), .isCurrent = isCurrent, .method = std::move(method)};
    async::Task<json::Json> call = assistantRequest(std::move(path), std::move(args));
    data = co_await call;
  } catch (...) {
    // Held back rather than thrown on, so the check below comes first: after a change of account,
    // an answer and a failure both end as "zel_sign_in".
    failure = std::current_exception();
  }
  if (!current()) throw ZelFormatException("zel_sign_in");
  if (failure) std::rethrow_exception(failure);
  co_return data;
}

}  // namespace

ZelController& ZelController::instance() {
  // Allocated once and not deleted, so no destructor runs at exit while something may still refer
  // to it.
  static auto* controller = new ZelController();
  return *controller;
}

// Unset options are replaced by defaults here, so later code can call both members without testing
// them.
ZelController::ZelController(ZelControllerOptions options)
    : _readCheckoutContext(options.readCheckoutContext ? std::move(options.readCheckoutContext)
                                                       : ZelCheckoutReader(zelReadCheckoutContext)),
      _delay(options.delay ? std::move(options.delay)
                           : ZelDelay([](time::Duration d) { return async::delay(d); })) {}

// ---- opening and drafts

void ZelController::toggle() {
  _isOpen = !_isOpen;
  if (_isOpen) _unreadCount = 0;
  notifyListeners();
}

void ZelController::openWithDraft(std::string draft) {
  if (text::trimUnicodeSpace(draft).empty()) return;
  AppActionEvents::send("zel_opened", {{"via", "draft"}});
  _draft = std::move(draft);
  _isOpen = true;
  _unreadCount = 0;
  notifyListeners();
}

std::optional<std::string> ZelController::takeDraft() { return std::exchange(_draft, std::nullopt); }

void ZelController::close() {
  if (!_isOpen) return;
  _isOpen = false;
  notifyListeners();
}

void ZelController::setDraft(std::string text) {
  if (_draft == text) return;
  // Empty text is stored as no draft at all, so takeDraft does not hand the panel an empty string
  // from here.
  if (text.empty()) {
    _draft.reset();
  } else {
    _draft = std::move(text);
  }
  notifyListeners();
}

// ---- errors

std::string ZelController::_error(const std::exception_ptr& failure) {
  // Rethrowing lets the handlers choose by type; a null failure skips them and gets the general
  // key.
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const ZelRequestFailure& f) {
    return f.messageKey();
  } catch (const ZelFormatException& f) {
    // Only a message that starts with "zel_" is taken as a translation key, such as "zel_sign_in"
    // from ownedCall; other text falls through to the general key.
    if (f.message().starts_with("zel_")) return f.message();
  } catch (...) {
  }
  return "zel_unavailable";
}

void ZelController::_raise(const std::string& key, int revision) {
  _errorRevision = revision;
  _errorKey = key;
  // Goes up even when the key is the same, so a repeated error can be told from the one already
  // shown.
  ++_errorSerial;
}

void ZelController::showError(std::string key) {
  _raise(key, _accountRevision());
  notifyListeners();
}

// ---- shared helpers

AccountRequestScope ZelController::_captureScope() { return captureAccountRequestScope(MyApiAccountClient::instance()); }

int ZelController::_accountRevision() { return MyAPI::accountRevision().value(); }

CurrencyTest ZelController::_currentTest(int generation, const AccountRequestScope& scope) const {
  // Holds a plain pointer to the controller, which must outlive the test. Made at generation 2, it
  // turns false once reset moves to 3.
  return [this, generation, scope] { return _generation == generation && scope.isCurrent(); };
}

ZelController::Transport ZelController::_ownedTransport(AccountRequestScope scope, CurrencyTest isCurrent) const {
  return [scope = std::move(scope), isCurrent = std::move(isCurrent)](std::string path, std::string method,
                                                                      std::optional<json::Json> body) {
    // Passes copies of the scope and the test, so each call owns its own and the transport can be
    // used repeatedly.
    return ownedCall(scope, isCurrent, std::move(path), std::move(method), std::move(body));
  };
}

void ZelController::_beginBusy() {
  _busy = true;
  _errorKey.reset();
  _errorRevision.reset();
}

void ZelController::_endBusy(int generation) {
  // If a load began at generation 4 and reset moved to 5, a newer send may now own the busy flag;
  // the late load must not lower it.
  if (_generation != generation) return;
  _busy = false;
  notifyListeners();
}

ZelActionPtr ZelController::shownAction(const ZelActionPtr& action) const {
  if (!action) return action;
  auto it = _actionOverrides.find(action->id);
  return it != _actionOverrides.end() ? it->second : action;
}

// ---- reset

void ZelController::reset() {
  // Raised before anything is cleared, so work begun earlier is already out of date. _isOpen is
  // left alone, which lets the panel stay open across an account change.
  ++_generation;
  _localResults.clear();
  _localFlush.reset();
  _unreadCount = 0;
  _messages.clear();
  _actionOverrides.clear();
  _actionResults.clear();
  _confirmRequestIds.clear();
  _uncertainActionIds.clear();
  _uncertainRevisions.clear();
  _loaded = false;
  _busy = false;
  _errorKey.reset();
  _errorRevision.reset();
  _nextCursor.reset();
  // Dropped with its scope, so a message left from the former conversation is not sent again in
  // the new one.
  _pendingRequest.reset();
  _pendingScope.reset();
  _checkoutScope.reset();
  _draft.reset();
  _checkoutContext.reset();
  _checkoutResolution.reset();
  _historyExportAvailable = false;
  // Notifies last, when listeners can no longer see a half-cleared conversation.
  notifyListeners();
}

}  // namespace korvel::app
