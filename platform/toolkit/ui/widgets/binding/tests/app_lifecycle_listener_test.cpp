#include "platform/toolkit/ui/widgets/binding/app_lifecycle_listener.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {
namespace {

class AppLifecycleListenerTest : public ::testing::Test {
 protected:
  AppLifecycleCallbacks logging() {
    auto note = [this](const char* what) { return [this, what] { log.push_back(what); }; };
    return {.onStateChange = [this](AppLifecycleState s) { log.push_back(std::string("state ") + toString(s)); },
            .onResume = note("resume"),
            .onInactive = note("inactive"),
            .onHide = note("hide"),
            .onShow = note("show"),
            .onPause = note("pause"),
            .onRestart = note("restart"),
            .onDetach = note("detach")};
  }

  WidgetTester tester;
  std::vector<std::string> log;
};

TEST_F(AppLifecycleListenerTest, AJumpIsReportedStepByStep) {
  AppLifecycleListener listener(tester.binding(), logging());
  // The binding is told of one state only (a back end that skips steps).
  tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::hidden);
  EXPECT_EQ(log, (std::vector<std::string>{"state inactive", "inactive", "state hidden", "hide"}));
  log.clear();
  tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::resumed);
  EXPECT_EQ(log, (std::vector<std::string>{"state inactive", "show", "state resumed", "resume"}));
  log.clear();
  tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::detached);
  EXPECT_EQ(log, (std::vector<std::string>{"state inactive", "inactive", "state hidden", "hide", "state paused",
                                           "pause", "state detached", "detach"}));
  EXPECT_EQ(listener.lifecycleState(), AppLifecycleState::detached);
}

TEST_F(AppLifecycleListenerTest, ObserversOfTheBindingSeeEveryChangeUntilTheyLeave) {
  struct Recorder final : WidgetsBindingObserver {
    std::vector<AppLifecycleState> seen;
    void didChangeAppLifecycleState(AppLifecycleState s) override { seen.push_back(s); }
  } recorder;
  tester.binding().addObserver(&recorder);
  {
    AppLifecycleListener listener(tester.binding(), logging());
    tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::inactive);
  }
  // The listener is gone: only the plain observer hears the next change.
  log.clear();
  tester.binding().handleAppLifecycleStateChanged(AppLifecycleState::resumed);
  tester.binding().removeObserver(&recorder);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(recorder.seen, (std::vector<AppLifecycleState>{AppLifecycleState::inactive, AppLifecycleState::resumed}));
}

TEST_F(AppLifecycleListenerTest, TheExitHookJoinsTheBindingsCoordinator) {
  auto& exits = tester.binding().service<AppExitCoordinator>();
  {
    AppLifecycleListener listener(tester.binding(),
                                  {.onExitRequested = [] { return async::makeReadyFuture(AppExitResponse::cancel); }});
    EXPECT_EQ(exits.hookCount(), 1u);
    auto answer = exits.requestExit();
    tester.idle();
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), AppExitResponse::cancel);
  }
  EXPECT_EQ(exits.hookCount(), 0u);
}

}  // namespace
}  // namespace korvel::toolkit::ui
