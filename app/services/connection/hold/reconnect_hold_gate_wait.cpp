#include "app/services/connection/hold/reconnect_hold_gate_wait.h"

#include "app/services/connection/hold/reconnect_hold.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

async::Task<> gateOrCancelTask(std::string url, async::CancelToken cancel) {
  if (cancel.isCancelled()) co_return;
  try {
    co_await async::whenAny(ReconnectHold::gate(url), cancel.whenCancelled());
  } catch (...) {
    // A failing signal counts as the end of the wait.
  }
}

}  // namespace

async::Future<void> gateOrCancel(std::string url, async::CancelToken cancel) {
  if (!ReconnectHold::mustWait(url)) return async::makeReadyFuture();
  return gateOrCancelTask(std::move(url), std::move(cancel)).future();
}

}  // namespace korvel::app
