#include "app/main/gate/startup_gate.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/main/theme/app_theme.h"
#include "app/main/gate/splash_artwork.h"
#include "app/main/gate/startup_recovery_screen.h"
#include "app/utils/call_hook.h"
#include "app/utils/failure_of.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/timeout.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

constexpr std::string_view kTag = "STARTUP";

class StartupGateState final : public ui::State<StartupGate> {
 public:
  void initState() override {
    _executor = &ui::WidgetsBinding::of(context()).executor();
    _createdAt = _executor->clock().now();
    armTimer();
    runStartup(self(), callHook(widget().props.startup));
  }

  void dispose() override { _gateTimer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    ui::WidgetPtr shown;
    if (_ready) {
      shown = widget().props.app ? widget().props.app(context) : nullptr;
    } else if (_recoveryShown) {
      std::weak_ptr<StartupGateState> weak = self();
      auto act = [weak](void (StartupGateState::*action)()) {
        return [weak, action] {
          if (std::shared_ptr<StartupGateState> me = weak.lock(); me && me->mounted()) ((*me).*action)();
        };
      };
      shown = StartupRecoveryScreen::create({.onContinue = act(&StartupGateState::continueAnyway),
                                             .onRetry = act(&StartupGateState::retry),
                                             .onResetNetwork = act(&StartupGateState::resetNetwork),
                                             .onSupport = act(&StartupGateState::openSupport),
                                             .busy = _resetting,
                                             .notStopped = _notStopped,
                                             .translations = widget().props.translations});
    } else {
      shown = widget().props.splash ? widget().props.splash(context) : splashArtwork();
    }
    if (!shown) shown = ui::SizedBox::shrink();
    // The splash and the recovery screen stand under the app's theme as the application does
    // (the application brings its own).
    if (!_ready) shown = withAppTheme(std::move(shown));
    const ui::TextDirection direction = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr);
    return ui::Directionality::create({.textDirection = direction, .child = std::move(shown)});
  }

 private:
  std::shared_ptr<StartupGateState> self() {
    return std::static_pointer_cast<StartupGateState>(shared_from_this());
  }

  std::int64_t waitedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(_executor->clock().now() - _createdAt).count();
  }

  void report(const std::string& kind) {
    const auto& hook = widget().props.report;
    if (!hook) return;
    try {
      const std::string step = widget().props.currentStep ? widget().props.currentStep() : std::string();
      hook(kind, StartupGateFacts{.step = step, .waitedMs = waitedMs()});
    } catch (...) {
      log::debug(kTag, "report " + kind + " failed: " + async::describe(std::current_exception()));
    }
  }

  void armTimer() {
    _gateTimer.cancel();
    std::weak_ptr<StartupGateState> weak = self();
    _gateTimer = async::Timer(*_executor, widget().props.timeout, [weak] {
      std::shared_ptr<StartupGateState> me = weak.lock();
      if (!me || !me->mounted() || me->_ready) return;
      me->_stuck = true;
      me->report("stuck");
      me->setState([&] { me->_recoveryShown = true; });
    });
  }

  void retry() {
    report("retry");
    setState([&] {
      _recoveryShown = false;
      _notStopped.clear();
    });
    armTimer();
  }

  void continueAnyway() {
    report("continue");
    _gateTimer.cancel();
    setState([&] { _ready = true; });
  }

  void resetNetwork() {
    if (_resetting) return;
    report("reset_network");
    setState([&] { _resetting = true; });
    runReset(self(), async::timeout(callHook(widget().props.resetNetwork), StartupGate::kActionBound, *_executor));
  }

  void openSupport() {
    report("support");
    runSupport(async::timeout(callHook(widget().props.openSupport), StartupGate::kActionBound, *_executor));
  }

  static async::Task<> runStartup(std::shared_ptr<StartupGateState> strong, async::Future<void> work) {
    std::weak_ptr<StartupGateState> weak = strong;
    strong.reset();  // the routine must not keep a gate that went away
    const std::exception_ptr failure = co_await failureOf(std::move(work));
    if (failure) log::debug(kTag, "gate failed: " + async::describe(failure));
    std::shared_ptr<StartupGateState> me = weak.lock();
    if (!me || !me->mounted()) co_return;
    me->_gateTimer.cancel();
    if (me->_stuck && !me->_ready) me->report("recovered");
    if (!me->_ready) me->setState([&] { me->_ready = true; });
  }

  static async::Task<> runReset(std::shared_ptr<StartupGateState> strong, async::Future<NetworkResetReport> work) {
    std::weak_ptr<StartupGateState> weak = strong;
    strong.reset();
    NetworkResetReport outcome;
    std::exception_ptr failure;
    try {
      outcome = co_await work;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) log::debug(kTag, "network reset failed: " + async::describe(failure));
    std::shared_ptr<StartupGateState> me = weak.lock();
    if (!me || !me->mounted() || me->_ready) co_return;
    if (!failure && !outcome.allConfirmed()) {
      // The user is told what did not stop and picks again; the screen stays.
      me->setState([&] {
        me->_resetting = false;
        me->_notStopped = outcome.unconfirmed;
      });
      co_return;
    }
    me->setState([&] {
      me->_resetting = false;
      me->_recoveryShown = false;
      me->_notStopped.clear();
    });
    me->armTimer();
  }

  static async::Task<> runSupport(async::Future<bool> work) {
    const std::exception_ptr failure = co_await failureOf(std::move(work));
    if (failure) log::debug(kTag, "support link failed: " + async::describe(failure));
  }

  bool _ready = false;
  bool _recoveryShown = false;
  bool _stuck = false;
  bool _resetting = false;
  // The stops the last reset could not confirm; shown until the user moves on.
  std::vector<ResetStopName> _notStopped;
  async::Timer _gateTimer;
  async::Executor* _executor = nullptr;
  time::MonoTime _createdAt{};
};

}  // namespace

std::shared_ptr<ui::StateBase> StartupGate::createState() const { return std::make_shared<StartupGateState>(); }

}  // namespace korvel::app
