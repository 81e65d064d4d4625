// The obfuscation parameters page against the local backend over TLS, with the controller on
// the fake runner channels: what it loads, what the form refuses before sending, a save that
// the server applies over a few polls and that then reconnects the service's running tunnel,
// refusals and time-outs, and leaving the page while it polls. The backend answers in real
// time; the page's 3 s pauses run on the tester's virtual clock. Screenshots go to
// test_output/screens.

#include "app/pages/settings/korvel_awg_params/korvel_awg_params_page.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/pages/settings/testing/settings_page_tls_test.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;
using screen_testing::ScreenLook;
using settings_testing::key;

const std::string kService = "1003";
const std::string kRoute = "/services/" + kService + "/korvel-awg-params";

class AWGParamsPageTlsTest : public settings_testing::AppScreenTlsTest {
 protected:
  AWGParamsPageTlsTest() : SettingsPageTlsTest(kRoute) {}

  void open(const ScreenLook& look = {"en", 1}) {
    newScreen(look, ui::Size{400, 1100}).show(KorvelAWGParamsPage::create({.serviceId = kService}));
    ASSERT_TRUE(settle([&] { return shows("korvel-awg-field-jc") || shows("korvel-awg-retry"); }));
  }

  // A minute and a half of virtual time, with the network answering in between.
  void passMinute() {
    for (int i = 0; i < 3; ++i) {
      screen->tester().pump(30s);
      pumpUntil([] { return false; }, 100ms, [&] { screen->tester().idle(); });
    }
  }
  std::string field(const std::string& name) {
    return screen->tester().widget<ui::TextField>(find::byKey(key("korvel-awg-field-" + name))).props.controller->text();
  }
  void type(const std::string& name, const std::string& text) {
    screen->tester().enterText(find::byKey(key("korvel-awg-field-" + name)), text);
    screen->tester().pump();
  }
  bool chipSelected(const std::string& preset) {
    return screen->tester().widget<ui::ChoiceChip>(find::byKey(key("korvel-awg-preset-" + preset))).props.selected;
  }
  std::vector<std::string> selectedChips() {
    std::vector<std::string> selected;
    for (const char* p : {"default", "medium", "hard"}) {
      if (chipSelected(p)) selected.push_back(p);
    }
    return selected;
  }
  // The text the keyed control shows (its own or its first text's); "" when it is not shown.
  std::string textOf(const std::string& k) {
    const std::vector<ui::Element*> keyed = find::byKey(key(k)).evaluate();
    if (keyed.empty()) return {};
    if (std::optional<std::string> own = ui::readElementText(*keyed.front())) return *own;
    const std::vector<ui::Element*> inner = find::descendant(find::byKey(key(k)), find::byType<ui::Text>()).evaluate();
    if (inner.empty()) return {};
    return ui::readElementText(*inner.front()).value_or("");
  }
};

TEST_F(AWGParamsPageTlsTest, TheServersValuesAreShownAndThePresetChipsFollowTheTyping) {
  open();
  EXPECT_FALSE(shows("korvel-awg-loading"));
  EXPECT_EQ(field("jc"), "5");
  EXPECT_EQ(field("jmax"), "50");
  EXPECT_EQ(field("h4"), "4");
  EXPECT_EQ(selectedChips(), std::vector<std::string>{"default"});
  EXPECT_FALSE(shows("korvel-awg-apply-status"));

  // The values of the medium preset typed by hand select its chip; one more change does not.
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"jc", "8"}, {"jmin", "20"}, {"jmax", "100"}, {"h1", "10"}, {"h2", "20"}, {"h3", "30"}, {"h4", "40"}}) {
    type(name, value);
  }
  EXPECT_EQ(selectedChips(), std::vector<std::string>{"medium"});
  type("s2", "13");
  EXPECT_TRUE(selectedChips().empty());

  // A chip fills every field and sends nothing.
  tapKey("korvel-awg-preset-hard");
  EXPECT_EQ(field("jc"), "12");
  EXPECT_EQ(field("s2"), "12");
  EXPECT_EQ(field("h3"), "3000");
  EXPECT_EQ(selectedChips(), std::vector<std::string>{"hard"});

  // An emptied field: no preset, and save says the form holds no number.
  type("jmin", "");
  EXPECT_TRUE(selectedChips().empty());
  tapKey("korvel-awg-save-button");
  EXPECT_EQ(textOf("korvel-awg-validation-error"), tr("korvel_awg_error_invalid_number"));
  EXPECT_EQ(writes(), 0u);
  EXPECT_EQ(reads(), 1u) << "loaded once";
}

TEST_F(AWGParamsPageTlsTest, ValuesThatBreakARuleAreRefusedWithTheirTextBeforeAnythingIsSent) {
  open();
  struct Case {
    std::vector<std::pair<std::string, std::string>> typed;
    std::string key;
  };
  const Case cases[] = {
      {{{"jc", "13"}}, "korvel_awg_error_jc_out_of_range"},
      {{{"jmin", "0"}}, "korvel_awg_error_jmin_out_of_range"},
      {{{"jmax", "1200"}}, "korvel_awg_error_junk_size_invalid"},
      {{{"s4", "11"}}, "korvel_awg_error_header_prefix_too_small"},
      {{{"s1", "1052"}}, "korvel_awg_error_header_prefix_too_large"},
      {{{"s1", "12"}, {"s2", "68"}}, "korvel_awg_error_header_prefix_ambiguous"},
      {{{"h3", "4294967296"}}, "korvel_awg_error_header_magic_out_of_range"},
      {{{"h1", "2"}}, "korvel_awg_error_header_magic_collision"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    tapKey("korvel-awg-preset-default");
    EXPECT_FALSE(shows("korvel-awg-validation-error")) << "a preset clears the error";
    for (const auto& [name, value] : c.typed) type(name, value);
    tapKey("korvel-awg-save-button");
    EXPECT_EQ(textOf("korvel-awg-validation-error"), tr(c.key));
    EXPECT_NE(tr(c.key), c.key) << "a shipped text";
    EXPECT_TRUE(shows("korvel-awg-save-button")) << "nothing is saving";
  }
  EXPECT_EQ(writes(), 0u);
}

TEST_F(AWGParamsPageTlsTest, ASaveIsPolledUntilAppliedAndThenTheServicesTunnelReconnects) {
  running(kService);
  open();
  type("jc", "7");
  type("h1", "100");
  tapKey("korvel-awg-save-button");
  ASSERT_TRUE(settle([&] { return shows("korvel-awg-applying"); }));
  EXPECT_EQ(writes(), 1u);
  const json::Json sent = lastWrite();
  EXPECT_EQ(sent.size(), 11u) << "the eleven numbers only";
  EXPECT_EQ(sent.value("jc", 0), 7);
  EXPECT_EQ(sent.value("h1", 0), 100);
  EXPECT_EQ(sent.value("jmax", 0), 50);
  EXPECT_FALSE(shows("korvel-awg-save-button")) << "a progress indicator while saving";
  EXPECT_EQ(textOf("korvel-awg-applying"), tr("korvel_awg_applying"));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u) << "nothing before the server confirms";

  // The backend answers "applying" to the first two reads after a change, then the values.
  ASSERT_TRUE(poll([&] { return shows("korvel-awg-applied"); }));
  EXPECT_EQ(reads(), 1u + 3u) << "the load, then three polls";
  EXPECT_EQ(textOf("korvel-awg-applied"), tr("korvel_awg_applied"));
  EXPECT_TRUE(shows("korvel-awg-save-button"));
  EXPECT_FALSE(shows("korvel-awg-save-error"));
  EXPECT_EQ(field("jc"), "7");
  EXPECT_EQ(field("h1"), "100");
  EXPECT_TRUE(selectedChips().empty());

  // The running tunnel of the service is reconnected to pick the server's change up.
  // Virtual time stands while the reconnect reads the account's services and the
  // configuration in real time (their deadlines are on the page's clock); then it moves for
  // the runner's steps.
  ASSERT_TRUE(settle([&] { return runner.vpn.callCount("wireguardDisconnect") >= 1; }))
      << ::testing::PrintToString(screen->logs().formatted());
  ASSERT_TRUE(settle([&] { return runner.hold.callCount("release") >= 1 && MyVPN::state().activeApplyLeases == 0; }, 50ms))
      << ::testing::PrintToString(screen->logs().formatted());
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 1u);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 1u);
  EXPECT_EQ(MyVPN::state().activeServiceId, kService);
}

TEST_F(AWGParamsPageTlsTest, ARefusedSaveShowsTheRulesTextAndReconnectsNothing) {
  running(kService);
  open();
  server->setFault("PUT", kRoute, {.status = 422, .refusalCode = "header_magic_collision", .refusalMessage = "H"});
  type("jc", "9");
  tapKey("korvel-awg-save-button");
  ASSERT_TRUE(settle([&] { return shows("korvel-awg-save-error"); }));
  EXPECT_EQ(textOf("korvel-awg-save-error"), tr("korvel_awg_error_header_magic_collision"));
  EXPECT_FALSE(shows("korvel-awg-apply-status"));
  EXPECT_TRUE(shows("korvel-awg-save-button"));
  EXPECT_EQ(field("jc"), "9");

  // A code that names no rule of the parameters.
  server->setFault("PUT", kRoute, {.status = 500, .refusalCode = "server_busy", .refusalMessage = "Server busy"});
  tapKey("korvel-awg-save-button");
  ASSERT_TRUE(settle([&] { return textOf("korvel-awg-save-error") == tr("unexpected_error"); }));
  server->clearFaults();
  passMinute();
  EXPECT_EQ(reads(), 1u) << "no poll after a refused save";
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
}

TEST_F(AWGParamsPageTlsTest, ValuesTheServerEndsInactiveShowTheTimeoutAndKeepWhatWasTyped) {
  running(kService);
  routes().setAwgApply(server->serviceApi().state(), kService, 1, /*endsActive=*/false);
  open();
  type("jc", "6");
  tapKey("korvel-awg-save-button");
  ASSERT_TRUE(poll([&] { return shows("korvel-awg-save-error"); }));
  EXPECT_EQ(textOf("korvel-awg-save-error"), tr("korvel_awg_verify_timeout"));
  EXPECT_EQ(reads(), 1u + 2u) << "applying, then applied but inactive: the end";
  EXPECT_FALSE(shows("korvel-awg-apply-status"));
  EXPECT_EQ(field("jc"), "6");
  EXPECT_TRUE(shows("korvel-awg-save-button"));
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
}

TEST_F(AWGParamsPageTlsTest, LeavingThePageWhileItPollsDropsEverythingThatFollows) {
  running(kService);
  routes().setAwgApply(server->serviceApi().state(), kService, -1);
  open();
  type("jc", "4");
  tapKey("korvel-awg-save-button");
  ASSERT_TRUE(poll([&] { return reads() >= 1u + 2u; }));
  screen->tester().pumpWidget(ui::SizedBox::create({}));
  routes().setAwgApply(server->serviceApi().state(), kService, 0);
  const std::size_t seen = reads();
  // At most the read on its way when the page closed is answered, and nothing follows it.
  passMinute();
  EXPECT_LE(reads(), seen + 1);
  EXPECT_EQ(runner.vpn.callCount("wireguardConnect"), 0u);
  EXPECT_EQ(runner.vpn.callCount("wireguardDisconnect"), 0u);
}

TEST_F(AWGParamsPageTlsTest, AFailedLoadOffersAReload) {
  server->setFault("GET", kRoute, {.status = 422, .refusalCode = "not_ready", .refusalMessage = "Try later"});
  open();
  EXPECT_TRUE(shows("korvel-awg-retry"));
  EXPECT_TRUE(find::text("Try later").exists()) << "the failure's message";
  server->clearFaults();
  EXPECT_FALSE(shows("korvel-awg-field-jc"));
  EXPECT_FALSE(shows("korvel-awg-save-button"));
  tapKey("korvel-awg-retry");
  ASSERT_TRUE(settle([&] { return shows("korvel-awg-field-jc"); }));
  EXPECT_EQ(field("jc"), "5");
  EXPECT_FALSE(shows("korvel-awg-retry"));
}

TEST_F(AWGParamsPageTlsTest, TheHelpOpensAndCloses) {
  open();
  tapKey("korvel-awg-help-button");
  screen->tester().pump(300ms);
  EXPECT_TRUE(find::text(tr("korvel_awg_help_body")).exists());
  tapKey("korvel-awg-help-close");
  screen->tester().pump(300ms);
  EXPECT_FALSE(find::text(tr("korvel_awg_help_body")).exists());
  EXPECT_TRUE(shows("korvel-awg-field-jc"));
}

// Loaded, with a validation error, and applying; in English and Arabic.
TEST_F(AWGParamsPageTlsTest, Screens) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  routes().setAwgApply(server->serviceApi().state(), kService, -1);
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    open(look);
    shot("korvel_awg_params_loaded");
    type("s1", "1052");
    tapKey("korvel-awg-save-button");
    shot("korvel_awg_params_validation_error");
    tapKey("korvel-awg-preset-medium");
    tapKey("korvel-awg-save-button");
    ASSERT_TRUE(settle([&] { return shows("korvel-awg-applying"); }));
    shot("korvel_awg_params_applying");
    routes().setAwgApply(server->serviceApi().state(), kService, 0);
    ASSERT_TRUE(poll([&] { return shows("korvel-awg-applied"); }));
    shot("korvel_awg_params_applied");
    screen->expectCleanAssets();
    routes().setAwgApply(server->serviceApi().state(), kService, -1);
  }
}

}  // namespace
}  // namespace korvel::app
