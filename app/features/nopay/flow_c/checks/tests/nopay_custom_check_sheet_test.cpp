// The custom check sheet through the tester on virtual time, against a stand-in for the flow
// B/C kit's checks (the kit itself is tested with the kit): a bare host checked as a secure
// address and listed under its host, newest first; addresses that do not parse refused in
// place without spending a check; one check at a time; the bound of five with the field and
// the button disabled after it; failures and broken checks shown as failed lines; and a
// result that comes back after the sheet closed dropped.

#include "app/features/nopay/flow_c/checks/nopay_custom_check_sheet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "app/features/nopay/flow_c/checks/tests/checks_page_fixture.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_buttons.h"
#include "app/features/nopay/screens/sheets/tests/sheet_fixture.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/services/text_input_client.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace nopay_sheet_testing;
using namespace checks_page_testing;
using Body = NopayCustomCheckBody;

class NopayCustomCheckSheetTest : public ::testing::Test {
 protected:
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 900}}};
  SheetFixture f{tester, screen_testing::shippedTexts("en")};
  StandInChecks kit;

  async::Future<void> open(NopayCustomChecks checks) {
    f.showHome();
    async::Future<void> closed = showNopayCustomCheck(f.home(), std::move(checks));
    f.settle();
    return closed;
  }
  async::Future<void> open() { return open(kit.checks()); }
  void type(const std::string& text) {
    tester.enterText(ui::find::byKey(key(Body::kFieldKey)), text);
    f.settle();
  }
  void press() { f.tapKey(Body::kGoKey); }
  void submit() {
    tester.textInput().performAction(ui::TextInputAction::go);
    f.settle();
  }
  std::string field() const {
    const auto& editable = tester.widget<ui::EditableText>(
        ui::find::descendant(ui::find::byKey(key(Body::kFieldKey)), ui::find::byType<ui::EditableText>()));
    return editable.props.controller->text();
  }
  std::string status() const { return tester.widget<ui::Text>(ui::find::byKey(key(Body::kStatusKey))).props.data; }
  const NopayButtonProps& go() const { return tester.widget<NopayPrimaryButton>(ui::find::byKey(key(Body::kGoKey))).props; }
  bool result(std::size_t at, const std::string& text) const {
    return !tester.elements(ui::find::descendant(ui::find::byKey(key(Body::kResultKeyPrefix + std::to_string(at))),
                                                 ui::find::text(text)))
                .empty();
  }
  std::string c(const std::string& k, const toolkit::l10n::Args& args = {}) { return npBcTr(f.texts(), k, args); }
  std::string passed(std::int64_t ms) { return c("c3_custom_ok", {{"t", nopayCSeconds(f.texts(), ms)}}); }
};

TEST_F(NopayCustomCheckSheetTest, ChecksABareHostAsASecureAddressListedUnderItsHost) {
  open().ignore();
  ASSERT_TRUE(f.shows(Body::kKey));
  EXPECT_EQ(status(), c("c3_custom_left", {{"n", "5"}}));

  type("  example.org/news  ");
  press();
  // The kit gets the trimmed text; the sheet waits, busy, with nothing to press.
  EXPECT_EQ(kit.asked(), std::vector<std::string>{"example.org/news"});
  EXPECT_TRUE(go().busy);
  EXPECT_FALSE(go().onPressed);

  kit.answer({.ok = true, .ms = 1250});
  f.settle();
  EXPECT_FALSE(go().busy);
  EXPECT_TRUE(result(0, "example.org"));
  EXPECT_TRUE(result(0, passed(1250)));
  EXPECT_EQ(field(), "");
  EXPECT_EQ(status(), c("c3_custom_left", {{"n", "4"}}));

  // Newest first; the field's submit runs a check as the button does.
  type("http://Video.Example.net:8080/x");
  submit();
  kit.answer({.ok = false, .ms = 3000, .err = "timeout"});
  f.settle();
  EXPECT_TRUE(result(0, "Video.Example.net"));
  EXPECT_TRUE(result(0, c("c3_custom_fail")));
  EXPECT_TRUE(result(1, "example.org"));
}

TEST_F(NopayCustomCheckSheetTest, RefusesWhatIsNoAddressWithoutSpendingACheck) {
  open().ignore();
  for (const char* bad : {"exa mple.org", "ftp://example.org", "https://user@example.org", "https://"}) {
    SCOPED_TRACE(bad);
    type(bad);
    press();
    EXPECT_EQ(status(), c("c3_custom_bad"));
    // The field keeps the text to be corrected.
    EXPECT_EQ(field(), bad);
  }
  EXPECT_TRUE(kit.asked().empty());
  EXPECT_EQ(kit.used(), 0);

  // A good address clears the error once it is checked.
  type("example.org");
  press();
  EXPECT_NE(status(), c("c3_custom_bad"));
  kit.answer({.ok = true, .ms = 400});
  f.settle();
  EXPECT_EQ(status(), c("c3_custom_left", {{"n", "4"}}));
}

TEST_F(NopayCustomCheckSheetTest, BlankFieldDoesNothing) {
  open().ignore();
  type("   ");
  press();
  submit();
  EXPECT_TRUE(kit.asked().empty());
  EXPECT_EQ(status(), c("c3_custom_left", {{"n", "5"}}));
}

TEST_F(NopayCustomCheckSheetTest, OneCheckAtATime) {
  open().ignore();
  type("example.org");
  press();
  type("example.net");
  submit();
  EXPECT_EQ(kit.asked(), std::vector<std::string>{"example.org"});
  EXPECT_EQ(kit.running(), 1u);
  kit.answer({.ok = true, .ms = 100});
  f.settle();
  // What was typed while the first check ran is kept for the next one.
  EXPECT_TRUE(result(0, "example.org"));
  EXPECT_EQ(field(), "example.net");
  press();
  EXPECT_EQ(kit.asked(), (std::vector<std::string>{"example.org", "example.net"}));
}

TEST_F(NopayCustomCheckSheetTest, FiveChecksThenTheFieldAndButtonAreSpent) {
  open().ignore();
  for (int i = 0; i < StandInChecks::kPerTrial; ++i) {
    type("site" + std::to_string(i) + ".example");
    press();
    kit.answer({.ok = true, .ms = 100 * (i + 1)});
    f.settle();
  }
  EXPECT_EQ(kit.used(), 5);
  EXPECT_EQ(status(), c("c3_custom_none"));
  EXPECT_FALSE(go().onPressed);
  EXPECT_TRUE(tester.widget<ui::TextField>(ui::find::byKey(key(Body::kFieldKey))).props.readOnly);
  EXPECT_FALSE(tester.elements(ui::find::descendant(ui::find::byType<ui::IgnorePointer>(),
                                                    ui::find::byKey(key(Body::kFieldKey))))
                   .empty());
  EXPECT_TRUE(result(0, "site4.example"));
  EXPECT_TRUE(result(4, "site0.example"));

  // A sixth submission (the field's own, whatever its text) asks the kit nothing.
  const ui::TextField& spent = tester.widget<ui::TextField>(ui::find::byKey(key(Body::kFieldKey)));
  spent.props.controller->setText("site5.example");
  spent.props.onSubmitted("site5.example");
  f.settle();
  EXPECT_EQ(kit.asked().size(), 5u);
}

TEST_F(NopayCustomCheckSheetTest, ABrokenCheckShowsFailedAndFreesTheSheet) {
  open().ignore();
  type("example.org");
  press();
  kit.fail();
  f.settle();
  EXPECT_TRUE(result(0, c("c3_custom_fail")));
  EXPECT_FALSE(go().busy);
  EXPECT_TRUE(go().onPressed);

  // A kit that throws instead of answering does the same.
  f.escape();
  NopayCustomChecks throwing{.left = [] { return 5; },
                             .check = [](std::string) -> async::Future<NopayCheckResult> {
                               throw std::runtime_error("no tunnel");
                             }};
  open(throwing).ignore();
  type("example.org");
  press();
  EXPECT_TRUE(result(0, c("c3_custom_fail")));
  EXPECT_FALSE(go().busy);
}

TEST_F(NopayCustomCheckSheetTest, AResultAfterTheSheetClosedIsDropped) {
  async::Future<void> closed = open();
  type("example.org");
  press();
  f.escape();
  EXPECT_TRUE(closed.isReady());
  EXPECT_FALSE(f.shows(Body::kKey));
  kit.answer({.ok = true, .ms = 500});
  f.settle();

  // The kit holds the count: a new sheet shows one check fewer, but no earlier result.
  open().ignore();
  EXPECT_EQ(status(), c("c3_custom_left", {{"n", "4"}}));
  EXPECT_FALSE(f.shows(Body::kResultKeyPrefix + std::string("0")));
}

TEST_F(NopayCustomCheckSheetTest, WithoutAKitNoCheckIsAllowed) {
  open(NopayCustomChecks{}).ignore();
  EXPECT_EQ(status(), c("c3_custom_none"));
  EXPECT_FALSE(go().onPressed);
  EXPECT_TRUE(tester.widget<ui::TextField>(ui::find::byKey(key(Body::kFieldKey))).props.readOnly);
}

}  // namespace
}  // namespace korvel::app
