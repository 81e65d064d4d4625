/*
 * Drives the TV protocol page as a viewer would, with remote keys and taps, and checks its rows,
 * focus, confirmation and final choice. The fixture turns on television mode, open() pushes the
 * page on a navigator and keeps the future of its result, and the helpers read either the widget
 * tree or that future. Tests pump time forward after an action, so that transitions and dialogs
 * have settled before the checks. The last test works without the fixture and shows the page in
 * each of the app's looks.
 */
#include "app/pages/settings/tv_protocol/tv_protocol_page.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tv/tv_focus.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace l10n = toolkit::l10n;
using P = VPNProtocolType;

// A small fixed set of texts which the tests quote word for word, so changing a string here means
// changing the lookups too. The page fills `{protocol}` with a display name: for WireGuard the
// hint must end in that name and a closing bracket.
std::shared_ptr<const l10n::Localizations> englishTexts() {
  const auto texts = l10n::Translations::parse(R"json({
    "vpn_protocol": "VPN protocol",
    "tv_protocol_switch_warning": "Changing the protocol while connected briefly disconnects the VPN.",
    "tv_protocol_automatic": "Automatic",
    "tv_protocol_automatic_hint": "The best protocol is chosen for you (now {protocol})",
    "tv_protocol_manual_section": "Choose a protocol",
    "tv_protocol_switch_confirm_title": "Switch protocol?",
    "tv_protocol_switch_confirm_body": "The VPN disconnects and connects again with the new protocol.",
    "tv_protocol_switch_confirm_action": "Switch",
    "cancel": "Cancel"
  })json");
  return std::make_shared<const l10n::Localizations>(l10n::Locale("en"), texts, l10n::Locale("en"), texts);
}

class TvProtocolPageTest : public ::testing::Test {
 protected:
  // Television mode is set through static calls and would outlast the test, so the destructor
  // resets it for the tests that follow.
  TvProtocolPageTest() { TvDevice::adoptLaunchArguments({"--television"}); }
  ~TvProtocolPageTest() override { TvDeviceTesting::reset(); }

  // Pushes the page over an empty home route, so that leaving it has somewhere to return to. A
  // test may call this again after the page has closed; `result` then belongs to the newest page,
  // and so does what chosen() reports.
  void open(TvProtocolPageProps props) {
    tester.pumpWidget(Localizations::create({
        .localizations = englishTexts(),
        .child = TvShell::create({.child = Navigator::create({
            .key = navigatorKey,
            .routes = {{"/", [](BuildContext&) { return SizedBox::expand(); }}},
        })}),
    }));
    result = navigator().pushFor<TvProtocolChoice>(TvProtocolPage::route(std::move(props)));
    // Two pumps, since an animation can take its start time from the first frame it sees; the
    // second then carries it to its end.
    tester.pump(500ms);
    tester.pump(500ms);
  }
  NavigatorState& navigator() { return *navigatorKey->currentState<NavigatorState>(); }
  // A page on its way out may still be in the tree, so finding the widget is not enough: the
  // pending result shows that it has not been left.
  bool onPage() { return find::byType<TvProtocolPage>().count() == 1 && !result.isReady(); }
  bool asking() { return find::text("Switch protocol?").count() == 1; }
  // The row's key sits on the TvFocusable, so the widget found is the one that holds the node. A
  // row without a node counts as not focused.
  bool hasFocus(const KeyRef& row) {
    const auto& focusable = tester.widget<TvFocusable>(find::byKey(row));
    return focusable.props.focusNode && focusable.props.focusNode->hasPrimaryFocus();
  }
  // Searches only below the given row, so a check mark in another row does not count.
  bool marked(const KeyRef& row) {
    return find::descendant(find::byKey(row), find::byWidgetPredicate(
                                                  [](const Widget& w) {
                                                    const auto* icon = dynamic_cast<const Icon*>(&w);
                                                    return icon != nullptr && icon->props.icon == Icons::check;
                                                  },
                                                  "check mark"))
               .count() == 1;
  }
  // Presses a row with the remote: the focus moves there with the arrows, then OK.
  void pressWithRemote(const KeyRef& row) {
    // Only the down arrow is pressed. The limit of 12, three times the four rows a page with
    // `offered` shows, ends the loop when the row cannot be reached, and the assertion below then
    // reports it.
    for (int i = 0; i < 12 && !hasFocus(row); ++i) {
      tester.sendKeyEvent(LogicalKey::arrowDown);
      tester.pump();
    }
    // A failed ASSERT returns from this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(hasFocus(row)) << "the arrows never reached the row";
    tester.sendKeyEvent(LogicalKey::enter);
    tester.pump(300ms);
    tester.pump(300ms);
  }
  // A result that is still pending is reported as a failure before nullopt is returned. Without
  // that, a test expecting nullopt would pass although the page had never been left.
  std::optional<TvProtocolChoice> chosen() {
    EXPECT_TRUE(result.isReady());
    return result.isReady() ? result.value() : std::nullopt;
  }

  static std::unique_ptr<WidgetTester> makeTester() {
    // The application object has to exist before the fonts are asked for, which is why this is a
    // function and not a plain initializer.
    text_testing::ensureGuiApplication();
    return std::make_unique<WidgetTester>(WidgetTesterOptions{.size = Size(1280, 720), .fonts = text_testing::testFontRegistry()});
  }

  // The order of these members matters: `tester` refers to what `owned` holds, and `scope` needs
  // the tester's executor. They are destroyed in reverse, so the tester outlives everything that
  // uses it.
  std::unique_ptr<WidgetTester> owned = makeTester();
  WidgetTester& tester = *owned;
  async::Executor::Scope scope{tester.executor()};
  GlobalKeyRef navigatorKey = GlobalKey::make("navigator");
  // Empty has two meanings here. No TvProtocolChoice at all means the page was left without
  // choosing; a TvProtocolChoice that holds no protocol means automatic was chosen.
  async::Future<std::optional<TvProtocolChoice>> result;
  // Holds no pptp, which the focus test relies on as a protocol without a row.
  const std::vector<P> offered{P::korvelDraxo, P::wireguard, P::openvpn};
};

TEST_F(TvProtocolPageTest, ListsAutomaticThenTheProtocolsInOrderAndMarksTheOneInForce) {
  open({.protocols = offered, .current = P::wireguard, .automatic = false});
  EXPECT_EQ(find::text("VPN protocol").count(), 1u);
  EXPECT_EQ(find::text("Changing the protocol while connected briefly disconnects the VPN.").count(), 1u);
  EXPECT_EQ(find::text("The best protocol is chosen for you (now " + std::string(displayName(P::wireguard)) + ")").count(),
            1u);
  // The loop compares each row's top with that of the row before it, beginning with the automatic
  // row. This proves the order down the page without fixing pixel positions.
  double previousTop = tester.getRect(find::byKey(TvProtocolPage::automaticRowKey())).top;
  EXPECT_LT(tester.getRect(find::text("Choose a protocol")).top, tester.getRect(find::byKey(TvProtocolPage::protocolRowKey(P::korvelDraxo))).top);
  for (P type : offered) {
    const double top = tester.getRect(find::byKey(TvProtocolPage::protocolRowKey(type))).top;
    EXPECT_GT(top, previousTop) << displayName(type);
    previousTop = top;
    EXPECT_EQ(marked(TvProtocolPage::protocolRowKey(type)), type == P::wireguard) << displayName(type);
    EXPECT_EQ(tester.widget<TvFocusable>(find::byKey(TvProtocolPage::protocolRowKey(type))).props.semanticLabel,
              std::string(displayName(type)));
    EXPECT_EQ(tester.widget<TvFocusable>(find::byKey(TvProtocolPage::protocolRowKey(type))).props.borderRadius, 14);
  }
  EXPECT_FALSE(marked(TvProtocolPage::automaticRowKey()));
}

TEST_F(TvProtocolPageTest, RowsShowTheLabelBuildersLabelAndAreAnnouncedByDisplayName) {
  // The builder replaces only the visible label; the semantic label must still be the display
  // name. WireGuard is the current protocol but automatic is on, so the check mark belongs to the
  // automatic row alone.
  open({.protocols = offered,
        .current = P::wireguard,
        .automatic = true,
        .labelBuilder = [](BuildContext&, P type) -> WidgetPtr {
          return Text::create({.data = "label of " + std::string(vpnProtocolTypeName(type))});
        }});
  for (P type : offered) {
    const KeyRef row = TvProtocolPage::protocolRowKey(type);
    EXPECT_EQ(find::descendant(find::byKey(row), find::text("label of " + std::string(vpnProtocolTypeName(type)))).count(),
              1u);
    EXPECT_EQ(tester.widget<TvFocusable>(find::byKey(row)).props.semanticLabel, std::string(displayName(type)));
    EXPECT_FALSE(marked(row)) << "automatic is on";
  }
  EXPECT_TRUE(marked(TvProtocolPage::automaticRowKey()));
}

// One way to open the page, and the row that should then hold the focus.
struct FocusCase {
  const char* name;
  bool automatic;
  P current;
  std::optional<P> focused;  // none: the automatic row
};

TEST_F(TvProtocolPageTest, TheFocusStartsOnTheRowInForce) {
  // In the last case pptp is current but not offered, so the focus falls back to the automatic
  // row. That row must stay unmarked, since automatic is off: focus and check mark are separate.
  const FocusCase cases[] = {
      {"automatic on", true, P::wireguard, std::nullopt},
      {"a listed protocol", false, P::openvpn, P::openvpn},
      {"a protocol without a row", false, P::pptp, std::nullopt},
  };
  for (const FocusCase& c : cases) {
    open({.protocols = offered, .current = c.current, .automatic = c.automatic});
    const KeyRef row = c.focused ? TvProtocolPage::protocolRowKey(*c.focused) : TvProtocolPage::automaticRowKey();
    EXPECT_TRUE(hasFocus(row)) << c.name;
    EXPECT_EQ(marked(TvProtocolPage::automaticRowKey()), c.automatic) << c.name;
    // Leaves the page so that the next case starts from the home route again.
    navigator().pop();
    tester.pump(500ms);
    tester.pump(500ms);
  }
}

TEST_F(TvProtocolPageTest, ChoosingWhatIsInForceLeavesWithoutAChoiceAndAsksNothing) {
  // OK is sent without moving the focus, which already rests on the row in force. With `connected`
  // true a real change would ask first, so the absence of the question here shows that nothing was
  // taken as a change.
  open({.protocols = offered, .current = P::wireguard, .automatic = true, .connected = true});
  tester.sendKeyEvent(LogicalKey::enter);
  tester.pump(600ms);
  EXPECT_FALSE(asking());
  EXPECT_EQ(chosen(), std::nullopt);

  // The same again with a protocol row in force instead of the automatic one.
  open({.protocols = offered, .current = P::openvpn, .automatic = false, .connected = true});
  tester.sendKeyEvent(LogicalKey::enter);
  tester.pump(600ms);
  EXPECT_FALSE(asking());
  EXPECT_EQ(chosen(), std::nullopt);
}

TEST_F(TvProtocolPageTest, WhileDisconnectedAChoiceLeavesAtOnce) {
  // `connected` is not given, so the test relies on its default meaning disconnected.
  open({.protocols = offered, .current = P::korvelDraxo, .automatic = true});
  pressWithRemote(TvProtocolPage::protocolRowKey(P::openvpn));
  EXPECT_FALSE(asking());
  EXPECT_EQ(chosen(), TvProtocolChoice{P::openvpn});

  open({.protocols = offered, .current = P::wireguard, .automatic = false});
  tester.sendKeyEvent(LogicalKey::arrowUp);
  tester.pump();
  pressWithRemote(TvProtocolPage::automaticRowKey());
  EXPECT_EQ(chosen(), TvProtocolChoice{std::nullopt}) << "automatic: a choice without a protocol";
}

TEST_F(TvProtocolPageTest, WhileConnectedAChoiceIsConfirmedFirstAndSwitchIsFocused) {
  open({.protocols = offered, .current = P::korvelDraxo, .automatic = false, .connected = true});
  pressWithRemote(TvProtocolPage::protocolRowKey(P::wireguard));
  ASSERT_TRUE(asking());
  EXPECT_EQ(find::text("The VPN disconnects and connects again with the new protocol.").count(), 1u);
  // The choice must not be handed out while the question is still open.
  EXPECT_FALSE(result.isReady());
  // OK on the remote goes to the focused action, which is "Switch".
  tester.sendKeyEvent(LogicalKey::enter);
  tester.pump(300ms);
  tester.pump(300ms);
  EXPECT_FALSE(asking());
  EXPECT_EQ(chosen(), TvProtocolChoice{P::wireguard});
}

TEST_F(TvProtocolPageTest, CancellingOrDismissingTheConfirmationKeepsThePageOpen) {
  open({.protocols = offered, .current = P::korvelDraxo, .automatic = false, .connected = true});
  // Uses taps where the tests above use the remote, so the pointer's way to the same dialog is
  // covered too.
  tester.tap(find::byKey(TvProtocolPage::protocolRowKey(P::openvpn)));
  tester.pump(300ms);
  ASSERT_TRUE(asking());
  tester.tap(find::byKey(TvProtocolPage::cancelSwitchKey()));
  tester.pump(300ms);
  tester.pump(300ms);
  EXPECT_FALSE(asking());
  EXPECT_TRUE(onPage());

  tester.tap(find::byKey(TvProtocolPage::protocolRowKey(P::openvpn)));
  tester.pump(300ms);
  ASSERT_TRUE(asking());
  // The point lies 720 - 700 = 20 above the bottom edge of the window.
  tester.tapAt(Offset(370, 700));  // on the barrier, outside the dialog
  tester.pump(300ms);
  tester.pump(300ms);
  EXPECT_FALSE(asking());
  EXPECT_TRUE(onPage());

  // After two refusals the same row must still ask, and confirming must still give the choice, so
  // a refusal leaves nothing behind that blocks the next attempt.
  tester.tap(find::byKey(TvProtocolPage::protocolRowKey(P::openvpn)));
  tester.pump(300ms);
  tester.tap(find::byKey(TvProtocolPage::confirmSwitchKey()));
  tester.pump(300ms);
  tester.pump(300ms);
  EXPECT_EQ(chosen(), TvProtocolChoice{P::openvpn});
}

TEST_F(TvProtocolPageTest, TheBackButtonLeavesWithoutAChoiceAndThePageDisposesItsFocusNodes) {
  open({.protocols = offered, .current = P::wireguard, .automatic = false, .connected = true});
  // Collected while the page is open, because its rows can no longer be looked up once it has
  // gone.
  std::vector<FocusNodePtr> nodes{tester.widget<TvFocusable>(find::byKey(TvProtocolPage::automaticRowKey())).props.focusNode};
  for (P type : offered) {
    nodes.push_back(tester.widget<TvFocusable>(find::byKey(TvProtocolPage::protocolRowKey(type))).props.focusNode);
  }
  tester.tap(find::byWidgetPredicate(
      [](const Widget& w) {
        const auto* icon = dynamic_cast<const Icon*>(&w);
        return icon != nullptr && icon->props.icon == Icons::arrowBack;
      },
      "back arrow"));
  tester.pump(600ms);
  EXPECT_EQ(chosen(), std::nullopt);
  // The result is ready before the page has necessarily left the tree. This pump gives the
  // transition time to end, and only then can the nodes be expected to be disposed.
  tester.pump(600ms);
  ASSERT_EQ(find::byType<TvProtocolPage>().count(), 0u);
  for (const FocusNodePtr& node : nodes) {
    // Stops the test before a missing node is dereferenced on the next line.
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isDisposed()) << node->describe();
  }
}

// The page as people see it on a television, written as a PNG: what the picture holds is
// checked on the written file itself.
TEST_F(TvProtocolPageTest, Screenshot) {
  open({.protocols = offered, .current = P::wireguard, .automatic = false, .connected = true});
  const std::filesystem::path path = tester.screenshot("tv_protocol_page");
  std::cout << "screenshot: " << path << "\n";
  const QImage shot(QString::fromStdString(path.string()));
  ASSERT_FALSE(shot.isNull()) << path;
  // The picture must be exactly as large as the window, since `at` uses positions from getRect()
  // directly as pixel coordinates.
  ASSERT_EQ(shot.size(), QSize(1280, 720));
  const auto at = [&shot](Offset p) { return Color(shot.pixel(static_cast<int>(p.dx), static_cast<int>(p.dy))); };

  // Everything sits in the centred TV column, clear of the overscan bands above and below.
  const double columnWidth = std::min(1280 * TvShell::kWidthFraction, TvShell::kMaxWidth);
  // Half of the unused width lies on each side: a column 800 wide would start at (1280 - 800) / 2
  // = 240. The height loses the inset fraction at the top and again at the bottom, hence the
  // factor 2.
  const Rect column = Rect::fromLTWH((1280 - columnWidth) / 2, 720 * TvShell::kInsetFraction, columnWidth,
                                     720 * (1 - 2 * TvShell::kInsetFraction));
  std::vector<Finder> shown{find::text("VPN protocol"),
                            find::text("Changing the protocol while connected briefly disconnects the VPN."),
                            find::byKey(TvProtocolPage::automaticRowKey()), find::text("Choose a protocol")};
  for (P type : offered) shown.push_back(find::byKey(TvProtocolPage::protocolRowKey(type)));
  for (const Finder& finder : shown) {
    const Rect r = tester.getRect(finder);
    EXPECT_TRUE(r.left >= column.left && r.right <= column.right && r.top >= column.top && r.bottom <= column.bottom)
        << finder.description() << " at " << r.left << "," << r.top << " " << r.width() << "x" << r.height();
  }

  // The row in force carries the focus ring (drawn on its edge) and the check mark; the
  // others neither.
  for (P type : offered) {
    const KeyRef row = TvProtocolPage::protocolRowKey(type);
    const Rect r = tester.getRect(find::byKey(row));
    const bool inForce = type == P::wireguard;
    // Samples one pixel in from the left edge at half height, away from the rounded corners. The
    // focus starts on the row in force, so this is the one row where the ring's colour is
    // expected.
    EXPECT_EQ(at(Offset(r.left + 1, r.top + r.height() / 2)) == TvFocus::kColor, inForce) << displayName(type);
    EXPECT_EQ(marked(row), inForce) << displayName(type);
  }
  // The warning box is tinted amber over the page: inside its padding above the text the
  // picture is redder than just above the box.
  const Rect warning = tester.getRect(find::text("Changing the protocol while connected briefly disconnects the VPN."));
  // Both samples share the same x, so they differ only in height: 7 above the text is still within
  // the box, 20 above is already outside it. Red must rise by more than 20 levels, so a slight
  // change in the background does not pass for the tint.
  const Color inside = at(Offset(warning.left + 10, warning.top - 7));
  const Color outside = at(Offset(warning.left + 10, warning.top - 20));
  EXPECT_GT(inside.red(), outside.red() + 20);
  EXPECT_GT(inside.red(), inside.blue());
}


// The page as people see it on a television, in every look, through the app's theme, fonts,
// artwork and shipped texts.
TEST(TvProtocolPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // There is no fixture here, so television mode is set and reset by hand for each look.
    TvDevice::adoptLaunchArguments({"--television"});
    {
      // The inner block destroys the screen before television mode is reset below, so it lives
      // wholly within that mode.
      screen_testing::AppScreen screen(look, {1280, 720});
      GlobalKeyRef navigatorKey = GlobalKey::make("navigator");
      screen.showBare(TvShell::create({.child = Navigator::create({
          .key = navigatorKey, .routes = {{"/", [](BuildContext&) { return SizedBox::expand(); }}}})}));
      auto result = navigatorKey->currentState<NavigatorState>()->pushFor<TvProtocolChoice>(TvProtocolPage::route(
          {.protocols = {P::korvelDraxo, P::wireguard, P::openvpn}, .current = P::wireguard, .automatic = false,
           .connected = true}));
      screen.tester().pump(500ms);
      screen.tester().pump(500ms);
      // The picture is taken only after this, so that artwork still loading is not missing from
      // it.
      screen.waitForImages();
      // The expected title comes from the screen's own texts and not from a quoted string, so the
      // check follows whatever language the look uses.
      EXPECT_EQ(find::text(screen.texts()->tr("vpn_protocol")).count(), 1u);
      screen.screenshot("tv_protocol_page");
      screen.expectCleanAssets();
    }
    TvDeviceTesting::reset();
  }
}

}  // namespace
}  // namespace korvel::app
