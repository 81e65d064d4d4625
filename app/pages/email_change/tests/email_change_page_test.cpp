// The e-mail change screen over a scripted backend on virtual time, through the program's
// fonts and shipped texts: the form's checks, the code step with its countdown and resend,
// wrong, short and expired codes, a change waiting from before, the provider sign-in
// variants, the unavailable step and how the screen closes; screenshots in English and
// Arabic of the form and the code step.

#include "app/pages/email_change/email_change_page.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using json::Json;
using namespace std::chrono_literals;
using Reply = EmailChangeApiGateway::Reply;

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

Reply ok(Json data) { return {Json{{"status", "success"}, {"data", std::move(data)}}, 200}; }
Reply refused(int status, Json body) { return {std::move(body), status}; }

// The backend as the screen's gateway sees it: a state, a start that checks the password,
// a confirm that takes one code; every call recorded.
struct ScriptedBackend {
  Json state = Json{{"email", "tester@korvel.test"}, {"provider", "regular"}, {"confirm", "password"}};
  std::optional<Reply> stateReply;
  std::optional<Reply> startReply;
  std::optional<Reply> confirmReply;
  std::string code = "123456";
  std::vector<std::pair<std::string, Json>> calls;
  int adoptions = 0;

  Reply answer(const std::string& path, const Json& body) {
    calls.emplace_back(path, body);
    if (path.empty()) return stateReply.value_or(ok(state));
    if (path == "/start") {
      if (startReply) return *startReply;
      if (body.value("password", "") != "secret") return refused(401, Json{{"error_code", "invalid_password"}});
      return ok(Json{{"challenge_id", "ec-1"}, {"new_email_masked", "n***@korvel.test"}, {"resend_in", 60}});
    }
    if (path == "/confirm") {
      if (confirmReply) return *confirmReply;
      if (body.value("code", "") != code) return refused(400, Json{{"error_code", "invalid_code"}, {"attempts_left", 4}});
      return ok(Json{{"email", "new@korvel.test"}, {"access_token", "t2"}, {"refresh_token", "r2"}});
    }
    return ok(Json::object());
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& [path, body] : calls) out.push_back(path);
    return out;
  }
  std::shared_ptr<const EmailChangeApiGateway> gateway() {
    return std::make_shared<const EmailChangeApiGateway>(
        [this](std::string, std::string path, std::optional<Json> data) {
          return toolkit::async::makeReadyFuture(answer(path, data.value_or(Json::object())));
        },
        [this](std::string, std::optional<std::string>) {
          ++adoptions;
          return toolkit::async::makeReadyFuture(true);
        });
  }
};

class EmailChangePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
  }
  void TearDown() override {
    if (!screen) return;
    tester().pumpWidget(ui::SizedBox::create({}));
    tester().idle();
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  const toolkit::l10n::Localizations& texts() { return *screen->texts(); }

  // Opens the screen over a placeholder home, the way the settings push it.
  void open(const std::string& language = "en") {
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{language, 1}, ui::Size{400, 1000});
    screen->show(ui::SizedBox::create({.key = key("home")}));
    tester().pump();
    result = MyNavigator::pushToRight<bool>(*tester().elements(find::byKey(key("home"))).front(), EmailChangePage::kRouteName,
                                            EmailChangePage::create({.source = "profile", .gateway = backend.gateway()}));
    tester().pump(1s);
  }
  bool shown(const std::string& id) { return find::byKey(key(id)).count() > 0; }
  bool showsText(const std::string& text) { return find::text(text).count() > 0; }
  void type(const std::string& id, const std::string& text) {
    tester().enterText(find::byKey(key(id)), text);
    tester().pump();
  }
  void press(const std::string& id) {
    tester().tap(find::byKey(key(id)));
    tester().pump(100ms);
  }
  std::string errorLine() {
    if (!shown("email-change-error")) return {};
    return tester().widget<ui::Text>(find::byKey(key("email-change-error"))).props.data;
  }
  void toCodeStep() {
    type("email-change-new", "new@korvel.test");
    type("email-change-password", "secret");
    press("email-change-get-code");
    ASSERT_TRUE(shown("email-change-code")) << errorLine();
  }

  ScriptedBackend backend;
  std::unique_ptr<screen_testing::AppScreen> screen;
  toolkit::async::Future<std::optional<bool>> result;
};

struct FormCase {
  const char* name;
  std::string address;
  std::string password;
  std::string errorKey;  // empty: sent
};

class EmailChangeFormTest : public EmailChangePageTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(EmailChangeFormTest, TheFormChecksTheAddressAndThePasswordBeforeSending) {
  open();
  ASSERT_TRUE(shown("email-change-current"));
  type("email-change-new", GetParam().address);
  type("email-change-password", GetParam().password);
  press("email-change-get-code");
  if (GetParam().errorKey.empty()) {
    ASSERT_EQ(backend.paths(), (std::vector<std::string>{"", "/start"}));
    EXPECT_EQ(backend.calls[1].second["password"], GetParam().password) << "sent as typed";
    EXPECT_EQ(backend.calls[1].second["new_email"], "new@korvel.test") << "trimmed";
  } else {
    EXPECT_EQ(errorLine(), texts().tr(GetParam().errorKey));
    EXPECT_EQ(backend.paths(), std::vector<std::string>{""}) << "nothing sent";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, EmailChangeFormTest,
    ::testing::Values(FormCase{"NoDotAfterTheAt", "new@korvel", "secret", "email_change_err_invalid_email"},
                      FormCase{"ASpace", "new one@korvel.test", "secret", "email_change_err_invalid_email"},
                      FormCase{"SameButForCase", "Tester@Korvel.TEST", "secret", "email_change_err_same_email"},
                      FormCase{"NoPassword", "new@korvel.test", "", "email_change_err_password_required"},
                      FormCase{"BlankPasswordIsSent", " new@korvel.test ", "   ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailChangePageTest, AWrongPasswordClearsItAndStaysOnTheForm) {
  open();
  type("email-change-new", "new@korvel.test");
  type("email-change-password", "nope");
  press("email-change-get-code");
  EXPECT_EQ(errorLine(), texts().tr("email_change_err_invalid_password"));
  EXPECT_TRUE(shown("email-change-new"));
  EXPECT_EQ(find::text("\u2022\u2022\u2022\u2022").count(), 0u) << "the password field was cleared";
}

TEST_F(EmailChangePageTest, TheCodeIsConfirmedAfterAShortAndAWrongOne) {
  open();
  toCodeStep();
  EXPECT_TRUE(shown("email-change-code-sent"));
  EXPECT_TRUE(showsText(texts().tr("email_change_code_sent", {{"email", "n***@korvel.test"}, {"minutes", "15"}})))
      << "the state's 900 s lifetime";
  EXPECT_TRUE(shown("email-change-resend-wait"));
  EXPECT_FALSE(shown("email-change-resend"));

  type("email-change-code", "12a34x5");
  EXPECT_EQ(find::descendant(find::byKey(key("email-change-code")), find::text("12345")).count(), 1u) << "digits only";
  press("email-change-confirm");
  EXPECT_EQ(errorLine(), texts().tr("email_change_err_code_length"));
  EXPECT_EQ(backend.paths().size(), 2u) << "a short code is not sent";

  type("email-change-code", "654321");
  press("email-change-confirm");
  EXPECT_EQ(errorLine(), texts().tr("email_change_err_invalid_code", {{"count", "4"}}));

  type("email-change-code", "123456");
  press("email-change-confirm");
  ASSERT_TRUE(shown("email-change-success"));
  EXPECT_TRUE(showsText(texts().tr("email_change_success", {{"email", "new@korvel.test"}})));
  EXPECT_EQ(backend.adoptions, 1) << "the new tokens were handed on";
  press("email-change-done");
  tester().pump(1s);
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), true);
}

TEST_F(EmailChangePageTest, TheResendWaitsForTheCountdownAndAnExpiredCodeOffersItAtOnce) {
  open();
  toCodeStep();
  tester().pump(30s);
  EXPECT_TRUE(showsText(texts().tr("email_change_resend_in", {{"seconds", "30"}})));
  tester().pump(31s);
  ASSERT_TRUE(shown("email-change-resend")) << "after 60 s";
  press("email-change-resend");
  EXPECT_EQ(backend.paths(), (std::vector<std::string>{"", "/start", "/start"}));
  EXPECT_EQ(backend.calls[2].second["new_email"], "new@korvel.test") << "the address asked for";
  EXPECT_TRUE(shown("email-change-resend-wait")) << "a new countdown";

  backend.confirmReply = refused(410, Json{{"error_code", "code_expired"}});
  type("email-change-code", "123456");
  press("email-change-confirm");
  EXPECT_EQ(errorLine(), texts().tr("email_change_err_code_expired"));
  EXPECT_TRUE(shown("email-change-resend")) << "at once";
}

TEST_F(EmailChangePageTest, AChangeWaitingFromBeforeOpensAtTheCodeStep) {
  backend.state["pending"] = Json{{"challenge_id", "ec-9"}, {"new_email_masked", "o***@korvel.test"}, {"resend_in", 20}};
  open();
  ASSERT_TRUE(shown("email-change-code"));
  EXPECT_TRUE(shown("email-change-other-address")) << "the address is not known here";
  EXPECT_FALSE(shown("email-change-resend"));
  EXPECT_FALSE(shown("email-change-resend-wait"));
  press("email-change-other-address");
  EXPECT_TRUE(shown("email-change-new"));
  EXPECT_EQ(backend.paths(), std::vector<std::string>{""}) << "the pending change stays on the backend";
}

struct ProviderCase {
  const char* name;
  bool fresh;
};

class EmailChangeProviderTest : public EmailChangePageTest, public ::testing::WithParamInterface<ProviderCase> {};

TEST_P(EmailChangeProviderTest, AProviderAccountAsksForNoPassword) {
  backend.state = Json{{"email", "g@korvel.test"}, {"provider", "google"}, {"confirm", "provider"}, {"provider_fresh", GetParam().fresh}};
  open();
  EXPECT_FALSE(shown("email-change-password"));
  EXPECT_EQ(shown("email-change-reauth-text"), !GetParam().fresh);
  EXPECT_EQ(shown("email-change-reauth"), !GetParam().fresh);
  EXPECT_EQ(shown("email-change-get-code"), GetParam().fresh);
  if (GetParam().fresh) {
    backend.startReply = ok(Json{{"challenge_id", "ec-3"}});
    type("email-change-new", "new@korvel.test");
    press("email-change-get-code");
    EXPECT_TRUE(shown("email-change-code"));
    EXPECT_FALSE(backend.calls[1].second.contains("password"));
  }
}

INSTANTIATE_TEST_SUITE_P(Providers, EmailChangeProviderTest,
                         ::testing::Values(ProviderCase{"Fresh", true}, ProviderCase{"NotFresh", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailChangePageTest, AProviderDemandAtTheStartTurnsTheFormToTheProviderSignIn) {
  backend.startReply = refused(401, Json{{"error_code", "provider_reauth_required"}});
  open();
  type("email-change-new", "new@korvel.test");
  type("email-change-password", "secret");
  press("email-change-get-code");
  EXPECT_TRUE(shown("email-change-reauth"));
  EXPECT_FALSE(shown("email-change-password"));
  EXPECT_EQ(errorLine(), texts().tr("email_change_reauth_text", {{"provider", "Google"}}));
}

struct UnavailableCase {
  const char* name;
  Reply reply;
  const char* button;  // "" for none
};

class EmailChangeUnavailableTest : public EmailChangePageTest, public ::testing::WithParamInterface<UnavailableCase> {};

TEST_P(EmailChangeUnavailableTest, AFailedLoadOffersWhatCanHelp) {
  backend.stateReply = GetParam().reply;
  open();
  ASSERT_TRUE(shown("email-change-unavailable"));
  EXPECT_EQ(shown("email-change-sign-in"), std::string(GetParam().button) == "email-change-sign-in");
  EXPECT_EQ(shown("email-change-retry"), std::string(GetParam().button) == "email-change-retry");
  if (std::string(GetParam().button) == "email-change-retry") {
    backend.stateReply.reset();
    press("email-change-retry");
    EXPECT_TRUE(shown("email-change-new")) << "loaded again";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, EmailChangeUnavailableTest,
    ::testing::Values(UnavailableCase{"SessionLost", refused(401, Json{{"error_code", "session_confirmation_required"}}),
                                      "email-change-sign-in"},
                      UnavailableCase{"Network", Reply{Json(), std::nullopt}, "email-change-retry"},
                      UnavailableCase{"NotOffered", refused(404, Json{{"error_code", "what"}}), "email-change-retry"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmailChangePageTest, CancellingTheCodeEndsTheChallengeAndClosesWithFalse) {
  open();
  toCodeStep();
  press("email-change-cancel");
  tester().pump(1s);
  EXPECT_EQ(backend.paths().back(), "/cancel");
  EXPECT_EQ(backend.calls.back().second, (Json{{"challenge_id", "ec-1"}}));
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(result.value(), false);
}

struct MinutesCase {
  std::optional<int> retryAfter;
  std::string minutes;
};

TEST_F(EmailChangePageTest, TheRateLimitShowsWholeMinutes) {
  open();
  for (const MinutesCase& c : {MinutesCase{std::nullopt, "60"}, MinutesCase{61, "2"}, MinutesCase{0, "1"},
                               MinutesCase{10'000'000, "1440"}}) {
    const EmailChangeFailure failure{.errorCode = "email_change_rate_limited", .retryAfter = c.retryAfter};
    EXPECT_EQ(emailChangeFailureText(texts(), failure, "Google"), texts().tr("email_change_err_rate_limited", {{"minutes", c.minutes}}));
  }
  EXPECT_EQ(emailChangeFailureText(texts(), EmailChangeFailure{.errorCode = "invalid_code"}, "Google"),
            texts().tr("email_change_err_invalid_code_plain"));
  EXPECT_EQ(emailChangeFailureText(texts(), EmailChangeFailure{.errorCode = "whatever"}, "Google"),
            texts().tr("email_change_err_generic"));
  EXPECT_EQ(emailChangeMinutes(900), 15);
}

// The form and the code step as people see them, in every look.
TEST(EmailChangePageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    ScriptedBackend backend;
    backend.state["typo_fix"] = false;
    screen_testing::AppScreen screen(look, {400, 820});
    screen.show(EmailChangePage::create({.source = "profile", .gateway = backend.gateway()}));
    screen.tester().pump(1s);
    screen.waitForImages();
    screen.screenshot("email_change_page_form");
    screen.tester().enterText(find::byKey(key("email-change-new")), "new@korvel.test");
    screen.tester().enterText(find::byKey(key("email-change-password")), "secret");
    screen.tester().tap(find::byKey(key("email-change-get-code")));
    screen.tester().pump(5s);
    EXPECT_EQ(find::byKey(key("email-change-code")).count(), 1u);
    screen.screenshot("email_change_page_code");
    screen.expectCleanAssets();
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
}

}  // namespace
}  // namespace korvel::app
