#pragma once

// navigatorWhenReady: waits for the app's root navigator before a deep link or a
// notification opens a page.
//
//   NavigatorState* nav = co_await navigatorWhenReady(rootNavigatorKey);   // null: not ready
//
// Answers the navigator's state as soon as the key holds a mounted navigator (at once when
// it already does), looking every 50 ms, or null once 10 s have passed. Never fails; each
// wait has its own deadline on the current executor's clock.

#include <chrono>

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

inline constexpr std::chrono::seconds kNavigatorWaitLimit{10};
inline constexpr std::chrono::milliseconds kNavigatorWaitStep{50};

toolkit::async::Task<toolkit::ui::NavigatorState*> navigatorWhenReady(toolkit::ui::GlobalKeyRef key);

}  // namespace korvel::app
