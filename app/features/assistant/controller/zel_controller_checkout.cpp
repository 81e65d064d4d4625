// ZelController: the checkout context that messages carry, resolved once per account and
// shared by the callers that wait for it; and its reader, the account info for checkout.

#include <utility>

#include "app/features/assistant/zel_controller.h"
#include "app/services/account_info/get_account_info.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// Turns the account info into a checkout context and keeps a complete one for later callers.
// resolveCheckout answers from the cache, joins a running resolution or starts one through
// _resolution, which calls _readCheckoutContext and stores what comes back. Currency is tested
// again after each wait, because the session or the controller's generation can change meanwhile.
// A read that fails or runs past this bound yields a context with complete unset, which is handed
// to the caller but not cached, so the next call reads again.
constexpr time::Duration kAccountInfoBound = std::chrono::seconds(6);

async::Task<std::optional<ZelCheckoutContext>> readCheckout(AccountRequestScope scope, CurrencyTest isCurrent) {
  const auto current = [&scope, &isCurrent] { return scope.isCurrentNativeSession() && (!isCurrent || isCurrent()); };
  ZelCheckoutContext context;
  if (!current()) co_return context;
  std::optional<DataOrFailure<AccountInfo>> info;
  try {
    GetAccountInfoArgs args{.accountScope = scope, .forCheckout = true, .isCurrent = isCurrent};
    async::Task<DataOrFailure<AccountInfo>> fetching = getAccountInfo(std::move(args));
    async::Future<DataOrFailure<AccountInfo>> bounded = async::timeout(fetching, kAccountInfoBound);
    info = co_await bounded;
  } catch (...) {
  }
  // A failed or timed-out read leaves info empty, since the catch above swallows the exception.
  // The caller then gets an incomplete context, not an error.
  if (!current() || !info || !info->isSuccess() || !info->data()) co_return context;
  context.complete = true;
  context.inAppCheckout = info->data()->allowsGatewayCheckout();
  co_return context;
}

}  // namespace

async::Future<std::optional<ZelCheckoutContext>> zelReadCheckoutContext(AccountRequestScope scope,
                                                                        CurrencyTest isCurrent) {
  return readCheckout(std::move(scope), std::move(isCurrent)).future();
}

async::Future<std::optional<ZelCheckoutContext>> ZelController::resolveCheckout(ZelCheckoutOptions options) {
  // 1.
  const int generation = _generation;
  const AccountRequestScope scope = options.accountScope ? *options.accountScope : _captureScope();
  const CurrencyTest given = options.isCurrent;
  // The generation is compared with the one captured at the start, so a change of it ends this
  // operation even if the session stays the same.
  const CurrencyTest current = [this, generation, scope, given] {
    return _generation == generation && scope.isCurrentNativeSession() && (!given || given());
  };
  if (!current()) return async::makeReadyFuture(std::optional<ZelCheckoutContext>());
  // 2. A context of another session goes, with its resolution.
  if (_checkoutScope && !_checkoutScope->isCurrentNativeSession()) {
    _checkoutContext.reset();
    _checkoutResolution.reset();
    _checkoutScope.reset();
  }
  // 3.
  if (_checkoutContext) return async::makeReadyFuture(std::optional<ZelCheckoutContext>(_checkoutContext));
  // 4. A caller without a test of its own shares the running resolution.
  if (_checkoutResolution && !given) return _shareResolution(*_checkoutResolution, current).future();
  // 5.
  _checkoutScope = scope;
  const int serial = ++_checkoutSerial;
  async::Future<std::optional<ZelCheckoutContext>> running = _resolution(this, scope, current, serial).future();
  // A resolution that finished at once has already run its own reset of _checkoutResolution.
  // Storing it now would leave a finished future there for later callers to join.
  if (!running.isReady()) _checkoutResolution = running;
  return running;
}

// The shared resolution was started under another caller's test, so this caller's own test is
// applied to the result after the wait.
async::Task<std::optional<ZelCheckoutContext>> ZelController::_shareResolution(
    async::Future<std::optional<ZelCheckoutContext>> running, CurrencyTest isCurrent) {
  std::optional<ZelCheckoutContext> context = co_await running;
  if (!isCurrent()) co_return std::nullopt;
  co_return context;
}

async::Task<std::optional<ZelCheckoutContext>> ZelController::_resolution(ZelController* self,
                                                                          AccountRequestScope scope,
                                                                          CurrencyTest isCurrent, int serial) {
  std::optional<ZelCheckoutContext> context;
  try {
    async::Future<std::optional<ZelCheckoutContext>> reading = self->_readCheckoutContext(scope, isCurrent);
    context = co_await reading;
  } catch (...) {
    context.reset();
  }
  // A later call may have started a newer resolution. If serial 1 ends after serial 2 began, the
  // stored future belongs to 2 and must stay.
  if (self->_checkoutSerial == serial) self->_checkoutResolution.reset();
  if (!isCurrent()) co_return std::nullopt;
  if (context && context->complete) {
    self->_checkoutContext = context;
    self->notifyListeners();
  }
  co_return context;
}

}  // namespace korvel::app
