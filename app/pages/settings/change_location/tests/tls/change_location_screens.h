#pragma once

// What the change-location screenshot tests over real TLS share: running a screen's frames and
// the network together, and ending the screens only after the network has ended their work.
//
//   ASSERT_TRUE(settleScreen(screen, [&] { return shown(); }));
//   closeScreens(screens, [&] { pumpUntil([] { return false; }, 50ms); });   // in TearDown


#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/network_settle.h"

namespace korvel::app::change_location_testing {

// Runs the screen's frames and the network until done (a safety bound, not a timing); then a
// few frames so that what changed settles.
inline bool settleScreen(screen_testing::AppScreen& screen, const std::function<bool()>& done) {
  return screen_testing::settleWithNetwork(screen.tester(), done,
                                           {.settledFrames = 6, .settledStep = std::chrono::milliseconds(100)});
}

// Work a screen started (the slots prefetch, the catalogue) may still wait on the network and
// resume on that screen's loop: the network ends it (cancelled), `deliver` runs the network
// until that is handed over, every loop runs it while its screen stands, and then the screens
// go, newest first (each holds an executor scope over the one before it).
inline void closeScreens(std::vector<std::unique_ptr<screen_testing::AppScreen>>& screens,
                         const std::function<void()>& deliver) {
  MyAPI::_http().close(true);
  deliver();
  for (const std::unique_ptr<screen_testing::AppScreen>& screen : screens) screen->tester().idle();
  while (!screens.empty()) screens.pop_back();
}

}  // namespace korvel::app::change_location_testing
