#pragma once

// AppLifecycleListener: callbacks for the app's lifecycle, on the binding's observer list,
// and optionally an exit-request hook (AppExitCoordinator).
//
//   AppLifecycleListener lifecycle(binding, {
//       .onResume = [&] { refreshTokens(); },
//       .onHide = [&] { stopTimer(); },
//       .onExitRequested = [&] { return handOverThenExit(); },   // Future<AppExitResponse>
//   });
//
// The states lie on a line: resumed - inactive - hidden - paused - detached. A change is
// walked one step at a time (a jump from resumed to hidden reports inactive first), and
// each step calls onStateChange with the new state and the callback of that transition:
//   resumed -> inactive  onInactive      inactive -> resumed  onResume
//   inactive -> hidden   onHide          hidden -> inactive   onShow
//   hidden -> paused     onPause         paused -> hidden     onRestart
//   paused -> detached   onDetach        detached -> resumed  (a view coming back) walks
//                                        back up: onRestart, onShow, onResume
// The listener leaves the binding when disposed or destroyed; it must go before its binding.

#include <functional>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/scheduler/app_lifecycle_state.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding_observer.h"

namespace korvel::toolkit::ui {

class WidgetsBinding;

struct AppLifecycleCallbacks {
  std::function<void(AppLifecycleState)> onStateChange;
  std::function<void()> onResume;
  std::function<void()> onInactive;
  std::function<void()> onHide;
  std::function<void()> onShow;
  std::function<void()> onPause;
  std::function<void()> onRestart;
  std::function<void()> onDetach;
  // Asked when the app is about to quit (see AppExitCoordinator).
  std::function<async::Future<AppExitResponse>()> onExitRequested;
};

class AppLifecycleListener final : public WidgetsBindingObserver {
 public:
  AppLifecycleListener(WidgetsBinding& binding, AppLifecycleCallbacks callbacks);
  ~AppLifecycleListener() override;
  AppLifecycleListener(const AppLifecycleListener&) = delete;
  AppLifecycleListener& operator=(const AppLifecycleListener&) = delete;

  // The state as this listener last saw it (the binding's when it was made).
  AppLifecycleState lifecycleState() const { return _state; }
  // Leaves the binding and the exit coordinator. Idempotent.
  void dispose();

  void didChangeAppLifecycleState(AppLifecycleState state) override;

 private:
  void step(AppLifecycleState from, AppLifecycleState to);

  WidgetsBinding* _binding;
  AppLifecycleCallbacks _callbacks;
  AppLifecycleState _state;
  AppExitCoordinator::HookId _hook = 0;
};

}  // namespace korvel::toolkit::ui
