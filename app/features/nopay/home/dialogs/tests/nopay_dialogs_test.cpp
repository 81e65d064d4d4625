// The test drive's dialogs: each answer with the events it records, dismissal (a tap
// outside, Escape) as false, and the open-settings buttons that keep the dialog open.

#include "app/features/nopay/home/dialogs/nopay_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/services/site/korvel_outbound_links.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using D = NopayDialogs;

// Gives each test its own narrow window, with the dialogs in English. The order of the two fields
// matters: f is built on tester, and members are initialized in the order they are declared.
class NopayDialogsTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 720}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};

  // Each call makes a new recorder over the same engine sink, so what a dialog records can be read
  // back from f.engine.
  NopayUiEvents events() { return NopayUiEvents(f.engine->sink()); }
  // Counts nopay_error events from 0 in the order recorded. An index past the end gives a null
  // JSON, so a comparison fails instead of reading outside the list.
  json::Json error(std::size_t i) {
    const std::vector<Event> all = f.engine->named("nopay_error");
    return i < all.size() ? all[i].props : json::Json();
  }
  // An event without error_detail adds an empty string, so the list keeps one item for each
  // nopay_error event and a missing detail shows up in the comparison.
  std::vector<std::string> errorDetails() {
    std::vector<std::string> details;
    for (const Event& e : f.engine->named("nopay_error")) details.push_back(e.props.value("error_detail", ""));
    return details;
  }
};

TEST_F(NopayDialogsTest, StopConfirmationsAnswerTrueOnlyWhenConfirmed) {
  struct Case {
    bool pick;
    std::string how;
    bool answer;
    std::string action;
  };
  // A tap outside and Escape expect the action "cancel", the same as the cancel button, so the
  // events do not tell these ways of leaving apart.
  const std::vector<Case> cases = {
      {false, "confirm", true, "confirm"}, {false, "cancel", false, "cancel"},
      {false, "outside", false, "cancel"}, {false, "escape", false, "cancel"},
      {true, "confirm", true, "confirm"},  {true, "outside", false, "cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pick ? "pick " : "vpn ") + c.how);
    // All cases share one fixture. Without this the second case would find four events where the
    // check below wants two.
    f.engine->events.clear();
    f.showHome();
    // The future stays pending while the dialog is up. It is kept here, and the dialog is settled
    // on screen before the taps look for its keys.
    async::Future<bool> answer = c.pick ? D::stopPick(f.home(), events()) : D::stopVpn(f.home(), events());
    f.settle();
    const std::string dialog = c.pick ? D::kStopPickKey : D::kStopVpnKey;
    ASSERT_TRUE(f.shows(dialog));
    EXPECT_TRUE(f.showsText(npTr(f.texts(), c.pick ? "stop_pick_title" : "stop_vpn_title")));
    if (c.how == "confirm") f.tapKey(c.pick ? D::kStopPickConfirmKey : D::kStopVpnConfirmKey);
    if (c.how == "cancel") f.tapKey(D::kCancelKey);
    if (c.how == "outside") f.tapOutside();
    if (c.how == "escape") f.escape();
    // Stops the test here if the dialog gave no answer, before value() is read.
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), c.answer);
    EXPECT_FALSE(f.shows(dialog));
    const std::string sheet = c.pick ? "stop_pick_dialog" : "stop_dialog";
    // One event for the opening, with only the sheet's name, and one for the closing, with the
    // action too. Asserting the size first protects the index below and also catches a closing
    // recorded twice.
    ASSERT_EQ(f.engine->events.size(), 2u);
    EXPECT_EQ(f.engine->events[0].props, (json::Json{{"sheet", sheet}}));
    EXPECT_EQ(f.engine->closed(), (json::Json{{"sheet", sheet}, {"action", c.action}}));
  }
}

// The system's launcher of these tests: records what it is asked to open, opens nothing.
class RefusingLauncher final : public plugins::UrlLauncher {
 public:
  async::Future<bool> canLaunch(std::string) override { return async::makeReadyFuture(false); }
  // The address is stored before the refusal is returned, so a launch that fails still leaves a
  // trace for the test.
  async::Future<bool> launch(std::string url) override {
    opened.push_back(std::move(url));
    return async::makeReadyFuture(false);
  }
  std::vector<std::string> opened;
};

TEST_F(NopayDialogsTest, PermissionOpenSettingsKeepsTheDialogOpenUntilRetry) {
  RefusingLauncher launcher;
  // The context holds a plain pointer to the local launcher, so it is reset below once the
  // settings taps are done.
  KorvelOutboundLinks::setContext({.launcher = &launcher});
  f.showHome();
  async::Future<bool> answer = D::permission(f.home(), events());
  f.settle();
  ASSERT_TRUE(f.shows(D::kPermissionKey));
  // The settings page does not open; the dialog stays for the retry all the same.
  f.tapKey(D::kPermOpenSettingsKey);
  // The second tap shows that a refused launch leaves the button working.
  f.tapKey(D::kPermOpenSettingsKey);
  KorvelOutboundLinks::setContext({});
  // One entry for each tap. The ms-settings scheme is the one Windows uses for its settings pages.
  EXPECT_EQ(launcher.opened, (std::vector<std::string>{"ms-settings:network-vpn", "ms-settings:network-vpn"}));
  // Opening the settings is not an answer: the future stays pending until retry is tapped.
  EXPECT_FALSE(answer.isReady());
  EXPECT_TRUE(f.shows(D::kPermissionKey));
  f.tapKey(D::kPermRetryKey);
  ASSERT_TRUE(answer.isReady());
  EXPECT_TRUE(answer.value());
  EXPECT_EQ(errorDetails(), (std::vector<std::string>{"dialog_shown", "open_settings", "open_settings", "retry"}));
  // Index 3 is the retry, after the showing (0) and the two settings taps (1 and 2).
  EXPECT_EQ(error(3), (json::Json{{"where", "permission"}, {"err_code", "os_denied"}, {"error_detail", "retry"}}));
}

TEST_F(NopayDialogsTest, PermissionClosedOrDismissedAnswersFalse) {
  // The close button, a tap outside and Escape must all give false and leave the same two records.
  for (const std::string how : {"close", "outside", "escape"}) {
    SCOPED_TRACE(how);
    f.engine->events.clear();
    f.showHome();
    async::Future<bool> answer = D::permission(f.home(), events());
    f.settle();
    if (how == "close") f.tapKey(D::kPermCloseKey);
    if (how == "outside") f.tapOutside();
    if (how == "escape") f.escape();
    ASSERT_TRUE(answer.isReady());
    EXPECT_FALSE(answer.value());
    EXPECT_EQ(errorDetails(), (std::vector<std::string>{"dialog_shown", "close"}));
  }
}

// Both issues take the same two steps, a settings button and then a closing button. Only approval
// ends in true, through retry; location ends in false, through its OK button, which records
// "close".
TEST_F(NopayDialogsTest, SysextApprovalRetriesAndLocationOnlyCloses) {
  struct Case {
    NopaySysextIssue issue;
    std::string open;
    std::string second;
    bool answer;
    std::vector<std::string> details;
  };
  const std::vector<Case> cases = {
      {NopaySysextIssue::approval, D::kSysextOpenSettingsKey, D::kSysextRetryKey, true,
       {"shown", "open_settings", "retry"}},
      {NopaySysextIssue::location, D::kSysextOpenApplicationsKey, D::kSysextOkKey, false,
       {"shown", "open_applications", "close"}},
  };
  for (const Case& c : cases) {
    // The issue's wire name serves twice: as the end of the dialog's key and as the err_code of
    // its events.
    const std::string code(wireName(c.issue));
    SCOPED_TRACE(code);
    f.engine->events.clear();
    f.showHome();
    async::Future<bool> answer = D::sysext(f.home(), events(), c.issue);
    f.settle();
    ASSERT_TRUE(f.shows(D::kSysextKeyPrefix + code));
    // The location issue offers no retry at all.
    EXPECT_EQ(f.shows(D::kSysextRetryKey), c.issue == NopaySysextIssue::approval);
    f.tapKey(c.open);
    // The first button must leave the dialog waiting, or the second tap would have nothing to
    // answer.
    EXPECT_FALSE(answer.isReady());
    f.tapKey(c.second);
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), c.answer);
    EXPECT_EQ(errorDetails(), c.details);
    // The details were compared above as a list. This checks that each of those events also names
    // the dialog and the issue it came from.
    for (const Event& e : f.engine->named("nopay_error")) {
      EXPECT_EQ(e.props["where"], "sysext");
      EXPECT_EQ(e.props["err_code"], code);
    }
  }
}

// A tap outside leaves the same "close" detail as the OK button of the location issue, here on the
// approval issue, whose own button would answer true.
TEST_F(NopayDialogsTest, SysextDismissedAnswersFalseAndRecordsClose) {
  f.showHome();
  async::Future<bool> answer = D::sysext(f.home(), events(), NopaySysextIssue::approval);
  f.settle();
  f.tapOutside();
  ASSERT_TRUE(answer.isReady());
  EXPECT_FALSE(answer.value());
  EXPECT_EQ(errorDetails(), (std::vector<std::string>{"shown", "close"}));
}

}  // namespace
}  // namespace korvel::app
