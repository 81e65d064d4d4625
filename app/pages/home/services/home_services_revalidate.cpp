// The one background revalidation loop through which every fetch of the screen's services
// runs: a call while a pass runs joins it, a forced call makes the running pass's result
// stale and asks for exactly one more pass, however many forced calls arrive meanwhile.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_revalidateActiveServersInBackground(bool force) {
  if (!mounted() || !MyAPI::hasAccessToken()) co_return;
  ErrorOwnershipCheck owns = _homeErrorUnchangedCheck();
  if (!_servicesList._revalidationFuture) {
    toolkit::async::Completer<void> done;
    _servicesList._revalidationFuture = done.future();
    toolkit::async::Future<void> running = *_servicesList._revalidationFuture;
    // The loop completes `done` itself and never fails: nothing waits on its own task.
    _runRevalidationLoop(std::move(owns), done).future().ignore();
    co_await running;
    co_return;
  }
  if (force) {
    _servicesList._revalidateAgain = true;
    _servicesList._revalidationOwner = std::move(owns);
  }
  toolkit::async::Future<void> running = *_servicesList._revalidationFuture;
  co_await running;
}

toolkit::async::Task<void> HomePageState::_runRevalidationLoop(ErrorOwnershipCheck firstOwner,
                                                               toolkit::async::Completer<void> done) {
  std::shared_ptr<toolkit::ui::StateBase> keep = weak_from_this().lock();
  std::exception_ptr error;
  try {
    ErrorOwnershipCheck owner = std::move(firstOwner);
    while (true) {
      _servicesList._revalidateAgain = false;
      _servicesList._revalidationOwner = nullptr;
      toolkit::async::Task<void> pass = _fetchActiveServers(owner);
      co_await pass;
      if (!_servicesList._revalidateAgain || !mounted() || !MyAPI::hasAccessToken()) break;
      // The next pass answers to the forced caller of this pass, or to nobody.
      owner = _servicesList._revalidationOwner ? _servicesList._revalidationOwner
                                               : ErrorOwnershipCheck([] { return false; });
    }
  } catch (...) {
    error = std::current_exception();
  }
  _servicesList._revalidationOwner = nullptr;
  _servicesList._revalidationFuture.reset();
  if (error) {
    done.completeError(error);
  } else {
    done.complete();
  }
}

}  // namespace korvel::app
