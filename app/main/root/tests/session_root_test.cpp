// The application's first screen is the home screen, signed in or not; a sign-out closes the
// screens the signed-in account had open above it. Through the real root over the backend:
// tests/tls/signed_out_root_tls_test.cpp.

#include "app/main/root/session_root.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/utils/navigation/my_navigator.h"
#include "app/utils/revision_counter.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetBuilder box(const char* name) {
  return [name](ui::BuildContext&) { return ui::ColoredBox::create({.key = key(name), .child = ui::SizedBox::expand()}); };
}

class SessionRootTest : public ::testing::Test {
 protected:
  void show(SessionRootProps props) {
    tester.pumpWidget(ui::Navigator::create(
        {.routes = {{"/", [props](ui::BuildContext&) { return SessionRoot::create(props); }}}}));
  }
  SessionRootProps props() {
    return {.signedIn = [this] { return signedIn; }, .accountRevision = &revision, .home = box("home")};
  }
  // A sign-in's commit or a sign-out: the session changes, then the revision tells.
  void change(bool now) {
    signedIn = now;
    revision.raise();
    tester.pumpAndSettle();
  }

  bool signedIn = false;
  RevisionCounter revision;
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(SessionRootTest, TheHomeScreenStandsSignedOutAndAfterASignIn) {
  show(props());
  EXPECT_EQ(find::byKey(key("home")).count(), 1u);
  ui::NavigatorState& navigator = tester.state<ui::NavigatorState>(find::byType<ui::Navigator>());
  // A guest signs in on a screen of its own above the home screen, which closes itself.
  navigator.push(MyNavigator::rightRoute("Login Page", box("sign-in")(tester.element(find::byKey(key("home")))))).ignore();
  tester.pumpAndSettle();
  revision.raise();  // a change that signs nobody in (a cancelled attempt)
  tester.pump();
  change(true);
  EXPECT_EQ(navigator.history().size(), 2u) << "a sign-in closes nothing";
  EXPECT_EQ(find::byKey(key("home")).count(), 1u);
}

TEST_F(SessionRootTest, ASignOutClosesTheAccountsScreensAndLeavesTheHomeScreen) {
  signedIn = true;
  show(props());
  ui::NavigatorState& navigator = tester.state<ui::NavigatorState>(find::byType<ui::Navigator>());
  navigator.push(MyNavigator::rightRoute("Settings", box("settings")(tester.element(find::byKey(key("home")))))).ignore();
  tester.pumpAndSettle();
  ASSERT_EQ(navigator.history().size(), 2u);
  change(false);
  EXPECT_EQ(navigator.history().size(), 1u);
  EXPECT_EQ(find::byKey(key("settings")).count(), 0u);
  EXPECT_EQ(find::byKey(key("home")).count(), 1u);
}

TEST_F(SessionRootTest, ASignedInChangeOfAccountKeepsTheOpenScreens) {
  signedIn = true;
  show(props());
  ui::NavigatorState& navigator = tester.state<ui::NavigatorState>(find::byType<ui::Navigator>());
  navigator.push(MyNavigator::rightRoute("Settings", box("settings")(tester.element(find::byKey(key("home")))))).ignore();
  tester.pumpAndSettle();
  change(true);  // a switch to another saved account, a refreshed token
  EXPECT_EQ(navigator.history().size(), 2u);
}

}  // namespace
}  // namespace korvel::app
