// The speed limit editor saving through the share speed-limit calls against the local HTTPS
// backend over real TLS, as the sharing screens embed it: what typed input reaches the
// backend in kbit/s and what never leaves the form, the mode selector, and the texts of a
// save that worked and of one the backend refused.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/api_base/tests/tls/signed_in_tls_test.h"
#include "app/services/sharing/share_invites.h"
#include "app/services/speed_limits/share_speed_limit_calls.h"
#include "app/widgets/speed_limit/speed_limit_editor.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "testing/backend/service_api/service_api.h"
#include "testing/backend/service_api/sharing_routes.h"
#include "testing/backend/service_api/speed_limit_routes.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using korvel::testing::backend::SpeedLimitRoutes;
using toolkit::async::Task;

// The helpers that count on a key prefix, save() and guestEditor(), use this one; an editor with
// another prefix has to be driven by its own keys.
const std::string kGuest = "speed-limit-guest";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// The sharing screens' save: the call's refusal text, none once saved.
Task<std::optional<std::string>> saveToShare(std::int64_t share, std::optional<std::string> deviceId, SpeedLimit limit) {
  // Without a device id the request goes to the share's limit, with one to that device's own. The
  // coroutine takes its parameters by value, so they live in its frame and outlast the caller's
  // lambda call while the request is under way.
  Task<DataOrFailure<ShareSpeedLimit>> put =
      putShareSpeedLimit({.shareId = share, .limit = limit, .deviceId = std::move(deviceId)});
  DataOrFailure<ShareSpeedLimit> saved = co_await put;
  if (saved.isSuccess()) co_return std::nullopt;
  // A failure without a message still needs some text, because an empty answer would tell the
  // editor that the limit was saved.
  co_return saved.message().value_or("unexpected_error");
}

// Each test gets a signed-in account, one claimed share and a widget tester whose executor is
// current for the test's duration. The editor's save runs through the real calls, so tests check
// both what the form shows and what the server recorded.
class SpeedLimitEditorTlsTest : public app::testing::SignedInTlsTest {
 protected:
  void SetUp() override {
    SignedInTlsTest::SetUp();
    // When the base fixture is not active, none of the members below is created; TearDown asks the
    // same flag before it touches them.
    if (!active) return;
    share = claimedShare();
    tester = std::make_unique<ui::WidgetTester>(ui::WidgetTesterOptions{.size = {400, 480}});
    // Refers to the tester's executor, so it is created after the tester and reset before it.
    loop = std::make_unique<toolkit::async::Executor::Scope>(tester->executor());
  }
  void TearDown() override {
    if (active) {
      // The order matters: the editor leaves the tree first, then the HTTP client closes its
      // connections, and idle() runs what both left queued while the executor is still current.
      // Only then may the scope go, and after it the tester that owns the executor.
      tester->pumpWidget(ui::SizedBox::create({}));
      MyAPI::_http().close(true);
      tester->idle();
      loop.reset();
      tester.reset();
    }
    SignedInTlsTest::TearDown();
  }

  // A share the account gives: an invitation claimed.
  std::int64_t claimedShare() {
    // ASSERT macros need a function returning void, so a failure is recorded with EXPECT and the
    // function leaves by itself before reading data that is not there. The 0 it then returns is no
    // usable share id.
    DataOrFailure<ShareInviteCreated> created = wait(createShareInvite({.scope = ShareScope::account}));
    EXPECT_TRUE(created.isSuccess()) << created.message().value_or("");
    if (!created.isSuccess()) return 0;
    // The claim needs the invitation's token, which is asked from the test backend by the
    // invitation's id.
    DataOrFailure<ShareClaimResult> claimed = wait(claimShareInvite(korvel::testing::backend::SharingRoutes::inviteToken(created.data()->inviteId)));
    EXPECT_TRUE(claimed.isSuccess()) << claimed.message().value_or("");
    return claimed.isSuccess() ? claimed.data()->shareId : 0;
  }

  // The editor alone on the screen (a new one for a new name), texts shown as their keys.
  void show(const std::string& name, SpeedLimitEditorProps props) {
    props.key = key(name);
    tester->pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({}),
         .child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                                                   .child = SpeedLimitEditor::create(std::move(props))})})}));
  }
  SpeedLimitEditorProps guestEditor(SpeedLimit initial = {.mode = SpeedLimitMode::limit}, std::int64_t shareId = 0) {
    // 0 stands for the fixture's own share. The id is copied into the save lambda, so the editor
    // does not depend on the fixture's member or on this call's locals.
    const std::int64_t target = shareId != 0 ? shareId : share;
    return {.initial = initial,
            .modes = {SpeedLimitMode::unlimited, SpeedLimitMode::limit},
            .save = [target](SpeedLimit limit) { return saveToShare(target, std::nullopt, limit).future(); },
            .keyPrefix = kGuest};
  }

  bool settle(const std::function<bool()>& done) {
    // The answer comes over a real connection, so no fixed number of frames is enough. Each round
    // draws a frame and runs the executor's queued work, until the condition holds or 30 seconds
    // have passed.
    return pumpUntil(done, std::chrono::seconds(30), [&] {
      tester->pump();
      tester->idle();
    });
  }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }
  // The widget has to be on the screen; where a text may be absent, the tests ask shows() first.
  std::string textOf(const std::string& k) { return tester->widget<ui::Text>(find::byKey(key(k))).props.data; }
  std::string fieldText(const std::string& k) {
    // Read from the controller, so it is the field's content as typed, before any conversion to
    // kbit/s.
    return tester->widget<ui::TextField>(find::byKey(key(k))).props.controller->text();
  }
  // Counts saves of the fixture's share alone; a device's limit and other shares have different
  // paths.
  std::size_t puts() { return server->requestCount("PUT", "/shares/" + std::to_string(share) + "/speed-limit"); }
  // Taps save and, when something was sent, waits for the answer.
  void save() {
    // The loading key after one frame tells whether the form sent anything. Input it refuses
    // leaves the button in place and the helper returns at once; otherwise the button's return
    // marks the answer. A failed ASSERT here ends only this helper, not the test that called it.
    tester->tap(find::byKey(key(kGuest + "-save")));
    tester->pump();
    if (shows(kGuest + "-save-loading")) {
      ASSERT_TRUE(settle([&] { return shows(kGuest + "-save"); }));
    }
  }

  std::int64_t share = 0;
  std::unique_ptr<ui::WidgetTester> tester;
  std::unique_ptr<toolkit::async::Executor::Scope> loop;
};

TEST_F(SpeedLimitEditorTlsTest, OnlyValidRatesReachTheBackendInKilobitsPerSecond) {
  // The accepted range is 64 to 10000000 kbit/s, both ends included: 0.064 is sent as 64 while
  // 0.063 fails, and 10000 is sent while 10000.001, one kbit/s more, fails. One filled field is
  // enough, and the other rate is then left out of what is sent.
  struct Case {
    std::string down;
    std::string up;
    // The errors under the fields (keys, as the texts show them).
    std::string downError;
    std::string upError;
    // What the backend is sent; none: nothing.
    std::optional<SpeedLimit> sent;
    // Set only when both fields are empty, as that error belongs to neither field; the errors
    // under the fields stay empty then.
    std::string formError;
  } cases[] = {
      {"", "", "", "", std::nullopt, "speed_limit_err_empty"},
      {"0", "", "speed_limit_err_range", "", std::nullopt, ""},
      {"0.063", "", "speed_limit_err_range", "", std::nullopt, ""},
      {"10000.001", "", "speed_limit_err_range", "", std::nullopt, ""},
      {"1.2.3", "", "speed_limit_err_invalid", "", std::nullopt, ""},
      {"5", "1.2.3", "", "speed_limit_err_invalid", std::nullopt, ""},
      {"0.064", "", "", "", SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 64}, ""},
      {"10000", "", "", "", SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 10000000}, ""},
      {"1,5", "2", "", "", SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 1500, .uploadKbps = 2000}, ""},
      {"", "0,5", "", "", SpeedLimit{.mode = SpeedLimitMode::limit, .uploadKbps = 500}, ""},
      // Only digits and the decimal signs get into a field.
      {"12 Mbit", "", "", "", SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 12000}, ""},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.down + "' / '" + c.up + "'");
    // A name of its own for each case gives a fresh editor, so input and messages of the case
    // before cannot carry over.
    show("case-" + std::to_string(index++), guestEditor());
    // An empty string means the field is never touched, not that empty text is typed into it.
    if (!c.down.empty()) tester->enterText(find::byKey(key(kGuest + "-download")), c.down);
    if (!c.up.empty()) tester->enterText(find::byKey(key(kGuest + "-upload")), c.up);
    // Checked before the save: the field errors have to appear while typing.
    EXPECT_EQ(shows(kGuest + "-download-field-error") ? textOf(kGuest + "-download-field-error") : "", c.downError);
    EXPECT_EQ(shows(kGuest + "-upload-field-error") ? textOf(kGuest + "-upload-field-error") : "", c.upError);

    // The server keeps counting through all cases, so each one compares with the count just before
    // its own save.
    const std::size_t before = puts();
    save();
    if (c.sent) {
      ASSERT_EQ(puts(), before + 1);
      // Both sides are compared as JSON values, so the order of keys and blanks in the body do not
      // matter. "12 Mbit" ends up as 12000, because the field drops the blank and the letters.
      EXPECT_EQ(json::Json::parse(server->requests().back().body), c.sent->toJson());
      EXPECT_EQ(textOf(kGuest + "-saved"), "speed_limit_saved");
      EXPECT_FALSE(shows(kGuest + "-error"));
    } else {
      EXPECT_EQ(puts(), before) << "nothing leaves the form";
      EXPECT_EQ(shows(kGuest + "-error") ? textOf(kGuest + "-error") : "", c.formError);
      EXPECT_FALSE(shows(kGuest + "-saved"));
    }
  }
}

TEST_F(SpeedLimitEditorTlsTest, TypingRemovesTheEmptyFormTextAndTheSavedText) {
  show("editor", guestEditor());
  save();
  ASSERT_EQ(textOf(kGuest + "-error"), "speed_limit_err_empty");
  // The form error goes as soon as something is typed, before the next save.
  tester->enterText(find::byKey(key(kGuest + "-download")), "8");
  EXPECT_FALSE(shows(kGuest + "-error"));
  save();
  ASSERT_TRUE(shows(kGuest + "-saved"));
  // The saved text would no longer be true for the changed input, so typing in the other field has
  // to remove it as well.
  tester->enterText(find::byKey(key(kGuest + "-upload")), "1");
  EXPECT_FALSE(shows(kGuest + "-saved"));
}

TEST_F(SpeedLimitEditorTlsTest, AnInitialLimitShowsInMegabitsAndAModeNotOfferedStartsOnTheFirst) {
  // 8000 and 1500 kbit/s are shown as 8 and 1.5, without trailing zeros.
  show("limited", guestEditor({.mode = SpeedLimitMode::limit, .downloadKbps = 8000, .uploadKbps = 1500}));
  EXPECT_EQ(fieldText(kGuest + "-download"), "8");
  EXPECT_EQ(fieldText(kGuest + "-upload"), "1.5");

  // Inherit is not among the guest editor's modes, so it starts on unlimited. The rate of 64
  // kbit/s is still put into the hidden download field, which shows further down.
  show("inherited", guestEditor({.mode = SpeedLimitMode::inherit, .downloadKbps = 64}));
  EXPECT_FALSE(shows(kGuest + "-mode-inherit")) << "only the offered modes";
  EXPECT_FALSE(shows(kGuest + "-download")) << "started on unlimited, the first offered";
  save();
  // The body equals that of an unlimited limit without rates, although the initial limit carried
  // one.
  EXPECT_EQ(json::Json::parse(server->requests().back().body), SpeedLimit{.mode = SpeedLimitMode::unlimited}.toJson());
  ASSERT_TRUE(shows(kGuest + "-saved"));

  // Choosing a mode clears the texts and keeps the fields' contents.
  tester->tap(find::byKey(key(kGuest + "-mode-limit")));
  tester->pump();
  EXPECT_FALSE(shows(kGuest + "-saved"));
  // The initial 64 kbit/s, out of sight until now.
  EXPECT_EQ(fieldText(kGuest + "-download"), "0.064");
  tester->enterText(find::byKey(key(kGuest + "-download")), "3");
  // Unlimited takes the fields off the screen; the typed 3 has to be there again when limit is
  // chosen once more.
  tester->tap(find::byKey(key(kGuest + "-mode-unlimited")));
  tester->pump();
  tester->tap(find::byKey(key(kGuest + "-mode-limit")));
  tester->pump();
  EXPECT_EQ(fieldText(kGuest + "-download"), "3");
}

TEST_F(SpeedLimitEditorTlsTest, ADeviceEditorSavesTheDevicesOwnLimitUnderItsInheritLabel) {
  // Puts the device straight into the backend's state, so that its limit has a route to be saved
  // under.
  SpeedLimitRoutes::addDevice(server->serviceApi().state(), share, "d-1", "Laptop");
  const std::string prefix = "speed-limit-device";
  show("device", {.initial = {.mode = SpeedLimitMode::limit, .downloadKbps = 2000},
                  .modes = {SpeedLimitMode::inherit, SpeedLimitMode::unlimited, SpeedLimitMode::limit},
                  .inheritLabel = "As for all guests",
                  .save = [s = share](SpeedLimit limit) { return saveToShare(s, "d-1", limit).future(); },
                  .keyPrefix = prefix});
  // Searched inside the inherit segment, so the same words elsewhere on the screen would not pass.
  EXPECT_EQ(find::descendant(find::byKey(key(prefix + "-mode-inherit")), find::text("As for all guests")).count(), 1u);
  tester->tap(find::byKey(key(prefix + "-mode-inherit")));
  tester->pump();
  // Tapped directly because save() works on the guest prefix.
  tester->tap(find::byKey(key(prefix + "-save")));
  ASSERT_TRUE(settle([&] { return shows(prefix + "-saved"); }));
  // The path must name the device and the body must hold the inherit mode alone, without the 2000
  // kbit/s the editor started with.
  const auto sent = server->requests().back();
  EXPECT_EQ(sent.route, "/shares/" + std::to_string(share) + "/devices/d-1/speed-limit");
  EXPECT_EQ(json::Json::parse(sent.body), SpeedLimit{.mode = SpeedLimitMode::inherit}.toJson());
}

TEST_F(SpeedLimitEditorTlsTest, ARefusedSaveShowsTheRefusalAndKeepsTheInput) {
  // An id the fixture never claimed, so valid input reaches the backend and is refused there, not
  // by the form.
  show("gone", guestEditor({.mode = SpeedLimitMode::limit}, /*shareId=*/987654));
  tester->enterText(find::byKey(key(kGuest + "-download")), "4,5");
  tester->tap(find::byKey(key(kGuest + "-save")));
  // A single frame, before settle() lets the answer in, so the loading state can still be seen.
  tester->pump();
  EXPECT_TRUE(shows(kGuest + "-save-loading")) << "the button gives way while saving";
  ASSERT_TRUE(settle([&] { return shows(kGuest + "-error"); }));
  EXPECT_EQ(textOf(kGuest + "-error"), "speed_limit_share_gone");
  EXPECT_FALSE(shows(kGuest + "-saved"));
  // The text stays as typed, with its comma, and is not rewritten as 4.5.
  EXPECT_EQ(fieldText(kGuest + "-download"), "4,5") << "ready for another try";
  EXPECT_TRUE(shows(kGuest + "-save"));
}

}  // namespace
}  // namespace korvel::app
