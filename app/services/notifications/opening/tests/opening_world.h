#pragma once

// The world that opening a notification target runs in, on one virtual clock: the widget
// tester's executor and frames, the app's root navigator under its own key (a first screen
// and a second one to return from), preferences over files in memory that a "restart" opens
// again, a log capture and a recorder of unhandled failures. The home page's handler slots
// and the process-wide actions start and end empty.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/features/assistant/zel_workspace.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/opening/push_open.h"
#include "app/services/notifications/opening/vpn_open_action.h"
#include "app/services/notifications/opening/vpn_open_hooks.h"
#include "app/services/pending_actions/change_ip_action.h"
#include "app/services/preferences/preferences.h"
#include "app/services/startup/atomic_prefs_store.h"
#include "app/utils/memory_file_system.h"
#include "app/utils/testing/test_sign_in.h"
#include "lib/log/capture.h"
#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app::testing {

class OpeningWorld : public ::testing::Test {
 protected:
  static constexpr const char* kFolder = "/home/u/.local/share/Korvel/KorvelVPN";

  void SetUp() override {
    MyAPI::reset();
    VpnOpenAction::reset();
    ChangeIpAction::reset();
    PushOpen::setPages({});
    pushSelectVpnHook = nullptr;
    pushSelectOwnedVpnHook = nullptr;
    openStore();
  }
  void TearDown() override {
    pushSelectVpnHook = nullptr;
    pushSelectOwnedVpnHook = nullptr;
    VpnOpenAction::reset();
    ChangeIpAction::reset();
    PushOpen::setPages({});
    tester.pumpWidget(toolkit::ui::SizedBox::create({}));
    tester.idle();
    Preferences::setStorage(nullptr);
    MyAPI::reset();
  }

  // A store over the same files, as a new run of the app opens it.
  void openStore() {
    Preferences::setStorage(
        std::make_shared<AtomicPrefsStore>(AtomicPrefsStore::Options{files, [] { return std::string(kFolder); }, 7}));
  }
  // The app ends and starts again: the actions forget everything but the files.
  void restart() {
    VpnOpenAction::reset();
    ChangeIpAction::reset();
    openStore();
  }

  void mountRootNavigator() {
    namespace ui = toolkit::ui;
    tester.pumpWidget(ui::Navigator::create(
        {.key = zelNavigatorKey(),
         .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }},
                    {"/second", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
  }
  toolkit::ui::NavigatorState* rootNavigator() {
    return zelNavigatorKey()->currentState<toolkit::ui::NavigatorState>();
  }
  std::size_t screens() {
    toolkit::ui::NavigatorState* navigator = rootNavigator();
    return navigator == nullptr ? 0 : navigator->history().size();
  }
  void openSecondScreen() {
    rootNavigator()->pushNamed("/second").ignore();
    tester.pump(std::chrono::seconds(1));
  }

  // Runs frames and virtual time until the future is ready (a safety bound, not a timing).
  template <class T>
  T await(const toolkit::async::Future<T>& f) {
    for (int i = 0; i < 2000 && !f.isReady(); ++i) tester.pump(std::chrono::milliseconds(10));
    EXPECT_TRUE(f.isReady()) << "still pending";
    return f.value();
  }
  void elapse(std::chrono::milliseconds span) {
    for (std::chrono::milliseconds left = span; left.count() > 0; left -= std::chrono::milliseconds(50)) {
      tester.pump(std::chrono::milliseconds(50));
    }
  }

  std::optional<std::string> stored(const std::string& key) {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    return prefs->getString(key);
  }
  void store(const std::string& key, const std::string& value) {
    std::shared_ptr<Preferences> prefs = await(Preferences::getInstance());
    EXPECT_TRUE(await(prefs->setString(key, value)));
  }

  std::vector<std::string> unhandled;
  toolkit::async::ScopedUnhandledErrorHandler recorder{
      [this](std::exception_ptr e, const std::string&) { unhandled.push_back(toolkit::async::describe(e)); }};
  log::ScopedLogCapture logs;
  time::VirtualClock clock;
  toolkit::ui::WidgetTester tester{clock};
  toolkit::async::Executor::Scope loop{tester.executor()};
  std::shared_ptr<MemoryFileSystem> files = std::make_shared<MemoryFileSystem>(clock);
};

}  // namespace korvel::app::testing
