// The outside-server import page in the program's look, English and Arabic, without a
// backend: what it shows for the link it was opened for, and how the link field reads what is
// typed or pasted (the address card comes and goes with a valid link, a refusal under the
// field, an empty clipboard changes nothing). Screenshots go to test_output/screens.

#include "app/pages/outside_server_import/external_server_import_page.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/outside_servers/tests/connect_link_fixture.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using Page = ExternalServerImportPage;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Arabic is written from right to left, so the tests that loop over these looks cover both reading
// directions.
const ScreenLook kLooks[] = {{"en", 1}, {"ar", 1}};

// Has to build keys the same way as the page's parts do, or no finder would match.
ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Only the host varies between payloads; the config text is a fixed minimal one. The result is the
// bare payload, which siteLink turns into a full link for the field.
std::string payloadFor(const std::string& host) {
  return testing::payloadOf(testing::serverMembers(host, "[Interface]\nPrivateKey = test\n"));
}

// Holds the current screen and the earlier ones. A test may call open several times; each call
// sets the previous screen aside, and all of them live until the fixture is destroyed.
class ExternalServerImportPageTest : public ::testing::Test {
 protected:
  // Reset here and again in the destructor, so that state held by MyAPI does not pass from one
  // test to another.
  ExternalServerImportPageTest() { MyAPI::reset(); }
  ~ExternalServerImportPageTest() override {
    // The current screen joins the list first, as its newest entry. After opening A, B and C the
    // list is A, B, C, and they are destroyed as C, B, A.
    retire();
    // Newest first: each screen holds an executor scope over the one before it.
    while (!retired.empty()) retired.pop_back();
    MyAPI::reset();
  }

  // Swapping in an empty box takes the page out of the tree, and idle runs what that left pending,
  // before the screen is set aside. The move leaves screen null, so a second call returns at once.
  void retire() {
    if (!screen) return;
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen->tester().idle();
    retired.push_back(std::move(screen));
  }

  // The page pushed over a first screen, as the shell and the settings push it.
  void open(const ScreenLook& look, std::optional<std::string> payload) {
    retire();
    screen = std::make_unique<AppScreen>(look, ui::Size{400, 900});
    screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
    // The arguments may be evaluated in either order. A moved-from optional still reports that it
    // holds a value, so the route name is right both ways. The future completes when the pushed
    // page is closed.
    closed = navigatorKey->currentState<ui::NavigatorState>()->push(MyNavigator::rightRoute(
        payload ? Page::kLinkRouteName : Page::kRouteName, Page::create({.payload = std::move(payload)})));
    tester().pumpAndSettle();
  }

  ui::WidgetTester& tester() { return screen->tester(); }
  // Looks the text up in the screen's own language, so one expectation serves every look.
  std::string tr(const char* k) { return screen->texts()->tr(k); }
  bool shows(const char* k) { return find::byKey(key(k)).exists(); }
  bool showsText(const std::string& text) { return find::text(text).exists(); }
  // The key is on the TextField, while the text and its controller belong to the EditableText
  // inside it.
  ui::Finder field() { return find::descendant(find::byKey(key(Page::kLinkFieldKey)), find::byType<ui::EditableText>()); }
  std::string fieldText() { return tester().widget<ui::EditableText>(field()).props.controller->text(); }
  void type(const std::string& text) {
    tester().enterText(field(), text);
    tester().pumpAndSettle();
  }
  // Goes through the page's paste button, so it exercises the clipboard path and not the typing
  // one.
  void paste(const std::string& clip) {
    ui::clipboardOf(tester().binding()).setText(clip);
    tester().tap(find::byKey(key(Page::kPasteKey)));
    tester().pumpAndSettle();
  }
  std::string topRoute() {
    return navigatorKey->currentState<ui::NavigatorState>()->currentRoute()->settings().name;
  }
  // Images load asynchronously, so the wait comes before the picture is taken.
  void shot(const std::string& name) {
    screen->waitForImages();
    screen->screenshot(name);
    screen->expectCleanAssets();
  }

  // Needs the confirmation card on screen; without it there is no widget to read.
  std::string hostShown() { return tester().widget<ui::Text>(find::byKey(key(Page::kHostKey))).props.data; }

  std::unique_ptr<AppScreen> screen;
  std::vector<std::unique_ptr<AppScreen>> retired;
  ui::GlobalKeyRef navigatorKey = ui::GlobalKey::make("navigator");
  // Belongs to the page opened last, as each open replaces it.
  toolkit::async::Future<std::any> closed;
};

TEST_F(ExternalServerImportPageTest, ALinksServerIsShownForConfirmation) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look, payloadFor("203.0.113.7"));
    // An ASSERT, because hostShown below cannot work without the card; a failure ends the whole
    // test, later looks included.
    ASSERT_TRUE(shows(Page::kConfirmCardKey));
    EXPECT_EQ(hostShown(), "203.0.113.7");
    EXPECT_TRUE(showsText(Page::kBadge));
    for (const char* k : {"external_server_ready_badge", "external_server_ip_label", "external_server_confirm"}) {
      EXPECT_TRUE(showsText(tr(k))) << k;
    }
    EXPECT_TRUE(shows(Page::kConnectButtonKey));
    EXPECT_TRUE(shows(Page::kChangeLinkKey));
    EXPECT_FALSE(shows(Page::kLinkCardKey)) << "no field for a link that came with the page";
    EXPECT_EQ(topRoute(), Page::kLinkRouteName);
    shot("external_server_import_confirm");

    tester().tap(find::byKey(key(Page::kChangeLinkKey)));
    tester().pumpAndSettle();
    EXPECT_TRUE(shows(Page::kLinkCardKey));
    EXPECT_TRUE(shows(Page::kConfirmCardKey)) << "the address stays above the field";
    EXPECT_FALSE(shows(Page::kChangeLinkKey));
    EXPECT_FALSE(shows(Page::kDimmedAddKey)) << "there is an address to add";
  }
}

// A part of an IPv4 address ends at 255, so this host cannot be one, yet the page shows it
// unchanged.
TEST_F(ExternalServerImportPageTest, TheAddressIsShownAsTheLinkGivesIt) {
  open({"en", 1}, payloadFor("999.999.999.999"));
  EXPECT_EQ(hostShown(), "999.999.999.999");
}

// Covers a full link where a bare payload belongs, an empty string, and a payload with a bad
// member. In each case a payload is present, so the page is opened under the link route and still
// falls back to the field.
TEST_F(ExternalServerImportPageTest, AStoredTextThatIsNoPayloadOpensTheLinkField) {
  for (const std::string& stored : {std::string("korvelvpn://import/one"), std::string(),
                                    testing::payloadOf(testing::serverMembers("203.0.113.7", "x", "short"))}) {
    open({"en", 1}, stored);
    EXPECT_FALSE(shows(Page::kConfirmCardKey)) << stored;
    EXPECT_TRUE(shows(Page::kLinkCardKey)) << stored;
    EXPECT_TRUE(shows(Page::kDimmedAddKey)) << stored;
  }
}

TEST_F(ExternalServerImportPageTest, TheLinkFieldReadsWhatIsTypedAndPasted) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  const std::string good = testing::siteLink(payloadFor("198.51.100.24"));
  for (const ScreenLook& look : kLooks) {
    SCOPED_TRACE(look.name());
    open(look, std::nullopt);
    EXPECT_EQ(topRoute(), Page::kRouteName);
    EXPECT_TRUE(shows(Page::kLinkCardKey));
    EXPECT_FALSE(shows(Page::kConfirmCardKey));
    EXPECT_TRUE(shows(Page::kDimmedAddKey));
    EXPECT_TRUE(showsText(tr("external_server_intro")));
    EXPECT_TRUE(showsText(tr("external_server_link")));
    shot("external_server_import_empty");

    // The dimmed button does nothing: no sign-in, no claim.
    tester().tap(find::byKey(key(Page::kDimmedAddKey)));
    tester().pumpAndSettle();
    EXPECT_EQ(topRoute(), Page::kRouteName);

    // The field member is the text expected in the field after the action has run.
    struct Step {
      const char* name;
      std::function<void()> act;
      bool card;
      bool error;
      std::string field;
    };
    // The steps share one page and run in order, each starting from what the one before left.
    // Pasted text loses its outer blanks, while typed blanks stay. The overlong paste shows the
    // error but leaves the field alone, so its expected text is the three blanks typed just
    // before; a step put between them would change that.
    const std::vector<Step> steps = {
        {"an empty clipboard", [&] { paste(""); }, false, false, ""},
        {"blanks on the clipboard", [&] { paste(" \n\t "); }, false, false, ""},
        {"pasted text that is no link", [&] { paste("  https://example.test/connect#abc  "); }, false, true,
         "https://example.test/connect#abc"},
        {"a pasted connect link", [&] { paste("\n" + good + "\n"); }, true, false, good},
        {"the field emptied", [&] { type(""); }, false, false, ""},
        {"a typed connect link", [&] { type(good); }, true, false, good},
        {"typing on after the link", [&] { type(good + "x"); }, false, true, good + "x"},
        {"only blanks typed", [&] { type("   "); }, false, false, "   "},
        {"a clipboard far longer than a link", [&] { paste(good + std::string(20000, 'A')); }, false, true, "   "},
    };
    // The dimmed button is expected exactly when there is no address card, and the error text
    // exactly when there is an error row.
    for (const Step& s : steps) {
      s.act();
      EXPECT_EQ(shows(Page::kConfirmCardKey), s.card) << s.name;
      EXPECT_EQ(shows(Page::kDimmedAddKey), !s.card) << s.name;
      EXPECT_EQ(shows(Page::kFieldErrorKey), s.error) << s.name;
      EXPECT_EQ(showsText(tr("external_server_invalid")), s.error) << s.name;
      EXPECT_EQ(fieldText(), s.field) << s.name;
    }
    // Replaces the blanks left by the last step, so that the picture shows a refused link in the
    // field.
    paste("https://example.test/connect#abc");
    shot("external_server_import_invalid");
    paste(good);
    EXPECT_TRUE(shows(Page::kConnectButtonKey));
    shot("external_server_import_pasted");
    // None of the typing, pasting or pressing of the dimmed button may close the page.
    EXPECT_FALSE(closed.isReady());
  }
}

TEST_F(ExternalServerImportPageTest, TheBackButtonClosesThePageWithoutAResult) {
  open({"en", 1}, payloadFor("203.0.113.7"));
  // Finding by type works because the paste button is a ui::IconButton, a different type, and the
  // link card is not shown here.
  tester().tap(find::byType<PrimaryIconButton>());
  tester().pumpAndSettle();
  // Closed but with an empty value, which a caller can tell apart from the true given after a
  // server was added.
  ASSERT_TRUE(closed.isReady());
  EXPECT_FALSE(closed.value().has_value());
}

}  // namespace
}  // namespace korvel::app
