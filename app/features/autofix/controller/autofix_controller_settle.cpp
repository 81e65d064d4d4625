// A finished check: a failure, a fix the backend already made (verify at once), or solutions
// ranked so that a route-preserving one comes first (with the paid Russian entry route added
// where the backend would only move the service), shown once the place names are known.

#include "app/features/autofix/controller/autofix_controller.h"
#include "app/features/autofix/controller/autofix_owner_call.h"
#include "app/services/autofix/autofix_trigger.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// The alternatives count too: a split route anywhere in the state means _settle need not
// synthesize a paid one.
bool anySplit(const AutofixState& state) {
  if (state.solution && state.solution->isSplit()) return true;
  for (const AutofixSolution& alternative : state.alternatives) {
    if (alternative.isSplit()) return true;
  }
  return false;
}

// A solution of kind none is treated like no solution at all.
bool usable(const std::optional<AutofixSolution>& solution) {
  return solution && solution->kind != AutofixKind::none;
}

}  // namespace

// The state is taken by value because _state can be reset or replaced while this coroutine waits.
async::Task<void> AutofixController::_settle(int run, AutofixState state) {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (state.status == AutofixStatus::failed) {
    _error = state.error;
    _errorDetails.reset();
    _set(AutofixPhase::failed);
    co_return;
  }
  if (state.status == AutofixStatus::applied) {
    const async::Task<void> connecting = _connectWhenReady(/*userAsked=*/false);
    co_await connecting;
    co_return;
  }

  AutofixState ranked = state.prioritizeRoutePreservingSolutions();
  const bool movesTheService = ranked.solution && (ranked.solution->kind == AutofixKind::changeLocation ||
                                                   ranked.solution->kind == AutofixKind::redeploy);
  // The paid route is looked up only when the best solution is a move or a redeploy and no split
  // is on offer. A split among the alternatives, for example, skips the lookup.
  if (movesTheService && !anySplit(ranked) && !ranked.allOk && !ranked.nodeSettling &&
      ranked.status != AutofixStatus::noSolution && _canQueryEntryOptions()) {
    const async::Task<std::optional<AutofixSolution>> synthesizing = _synthesizePaidRussianRouteSolution(run);
    const std::optional<AutofixSolution> paid = co_await synthesizing;
    if (!_runCurrent(run)) co_return;
    if (paid) ranked = ranked.prioritizeRoutePreservingSolutions(paid);
  }

  // Stored only after the lookup and its run check, so a replaced run cannot overwrite the newer
  // run's state.
  _state = ranked;
  if (!usable(ranked.solution)) {
    if (ranked.allOk) {
      AutofixTrigger::resolved(_options.serviceId);
      if (_options.onAllOk) {
        // An exception from the owner's callback must not keep the phase from reaching noSolution.
        try {
          _options.onAllOk();
        } catch (...) {
        }
      }
    }
    _set(AutofixPhase::noSolution);
    co_return;
  }
  const async::Task<void> loading = _ensurePlaces();
  co_await loading;
  if (_runCurrent(run)) _set(AutofixPhase::ready);
}

async::Task<void> AutofixController::_ensurePlaces() {
  const std::shared_ptr<AutofixController> keepAlive = shared_from_this();
  if (_placesLoaded) co_return;
  // Set before the wait, so a second call meanwhile returns at once instead of loading again.
  // After a failure the flag stays set and the names stay empty, so later calls do not retry.
  _placesLoaded = true;
  try {
    const async::Future<AutofixPlaceNames> loading =
        async::timeout(detail::callOwner(_options.placeNames), kPlaceNamesLimit, *_home);
    _placeNames = co_await loading;
  } catch (...) {
    _placeNames.clear();
  }
}

}  // namespace korvel::app
