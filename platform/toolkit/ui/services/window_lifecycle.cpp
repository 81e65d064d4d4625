#include "platform/toolkit/ui/services/window_lifecycle.h"

namespace korvel::toolkit::ui {
namespace {

// Position on the line of states.
int rank(AppLifecycleState state) {
  switch (state) {
    case AppLifecycleState::resumed: return 0;
    case AppLifecycleState::inactive: return 1;
    case AppLifecycleState::hidden: return 2;
    case AppLifecycleState::paused: return 3;
    case AppLifecycleState::detached: return 4;
  }
  return 4;
}

constexpr AppLifecycleState kLine[] = {AppLifecycleState::resumed, AppLifecycleState::inactive,
                                       AppLifecycleState::hidden, AppLifecycleState::paused,
                                       AppLifecycleState::detached};

}  // namespace

AppLifecycleState lifecycleStateFor(const WindowCondition& c) {
  if (c.closed) return AppLifecycleState::detached;
  if (!c.visible || c.minimized || !c.exposed) return AppLifecycleState::hidden;
  return c.active ? AppLifecycleState::resumed : AppLifecycleState::inactive;
}

std::vector<AppLifecycleState> lifecycleSteps(AppLifecycleState from, AppLifecycleState to) {
  std::vector<AppLifecycleState> steps;
  const int a = rank(from);
  const int b = rank(to);
  const int step = b > a ? 1 : -1;
  for (int i = a; i != b;) {
    i += step;
    steps.push_back(kLine[i]);
  }
  return steps;
}

}  // namespace korvel::toolkit::ui
