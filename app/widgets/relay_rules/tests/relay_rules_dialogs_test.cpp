// The rule form and the preset dialog of the relay routing rules page through the toolkit's
// tester: what a save gives for what was typed, the errors that keep the form open, the
// destinations offered and chosen, the preset picked, and both dialogs as people see them.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/relay_rules/preset_dialog.h"
#include "app/widgets/relay_rules/relay_rule_confirm_dialogs.h"
#include "app/widgets/relay_rules/rule_form_dialog.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace async = toolkit::async;

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

// Builds the service from JSON with just an id and a location, the two values these tests look at:
// the id ends up in row keys and results, the location in the label.
ActiveServicePtr service(const std::string& id, const std::string& location) {
  return ActiveService::fromJson(json::Json{{"id", id}, {"location", location}});
}

// The added word shows that the dialogs use the caller's label: a row must read "Exit Berlin",
// which a bare location would not match.
std::string labelOf(const ActiveService& s) { return "Exit " + s.locationLabel(); }

const ActiveServiceList kExits{service("2002", "Berlin"), service("2003", "Tokyo")};

// A rule to edit. Of these fields the form reads the target and destinationServiceId; the type is
// passed along to keep the rule consistent with its exit.
RelayRoutingRule rule(std::string target, RelayRuleDestinationType type, std::optional<std::string> exit) {
  return {.id = "r1",
          .serviceId = "2001",
          .target = std::move(target),
          .targetType = RelayRuleTargetType::domain,
          .action = RelayRuleAction::direct,
          .destinationType = type,
          .destinationServiceId = std::move(exit)};
}

// Each test gets a fresh tester with a plain page already shown, and opens its dialogs on top of
// that page.
class RelayRulesDialogsTest : public ::testing::Test {
 public:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    // The two error texts differ, so a test can tell which key was chosen, and the two bodies
    // carry {target}, so a question that drops its target is noticed. The keyed box fills the
    // screen and supplies the context from which dialogs are opened.
    tester.pumpWidget(widget_testing::app(
        ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}),
        widget_testing::texts({{"cancel", "Cancel"},
                               {"save", "Save"},
                               {"split_tunnel_add_rule", "Add rule"},
                               {"split_tunnel_edit_rule", "Edit rule"},
                               {"split_tunnel_direct", "Direct"},
                               {"relay_rule_error_empty", "Empty!"},
                               {"relay_rule_error_invalid", "Invalid!"},
                               {"split_tunnel_preset_streaming_name", "Streaming"},
                               {"split_tunnel_preset_social_media_name", "Social"},
                               {"split_tunnel_preset_banking_name", "Banking"},
                               {"split_tunnel_delete_rule_body", "Delete {target}?"},
                               {"split_tunnel_preset_relay_conflict_body", "Overwrite {target}?"}})));
    tester.pumpAndSettle();
  }
  // Looks the element up on each call instead of keeping a reference to it across frames.
  BuildContext& page() { return tester.element(find::byKey(named("page"))); }

  template <class T>
  std::optional<T> answered(async::Future<std::optional<T>>& answer) {
    // Settles first, so that closing the route and the continuation that unpacks its result have
    // run. An answer still pending fails the EXPECT and then yields none, which keeps value() from
    // being called on an unready future; a caller that expects none still fails through the
    // EXPECT.
    tester.pumpAndSettle();
    EXPECT_TRUE(answer.isReady());
    return answer.isReady() ? answer.value() : std::nullopt;
  }
  void tapKey(const std::string& k) {
    tester.tap(find::byKey(named(k)));
    tester.pumpAndSettle();
  }
  // Whether the row of the key shows the chosen radio mark.
  bool chosen(const std::string& k) {
    // Searches inside the row for an Icon holding the checked radio glyph. Requiring exactly one
    // match makes a missing row, an unchecked row and a doubled mark all count as not chosen.
    const Finder marks = find::descendant(find::byKey(named(k)), find::byWidgetPredicate([](const Widget& w) {
      const auto* icon = dynamic_cast<const Icon*>(&w);
      return icon != nullptr && icon->props.icon == AppIcons::radioChecked;
    }));
    return marks.count() == 1;
  }

  // Declared before the tester, so it is built first and still exists while the tester is torn
  // down.
  widget_testing::Reports reports;
  WidgetTester tester;
  // Built from the tester's executor, so it must stay declared below the tester: members are
  // initialised in declaration order and destroyed in reverse.
  async::Executor::Scope scope{tester.executor()};
};

// Runs each input through a new form and checks both ways out of submit: error with the form still
// open, or a result with the normalized target.
TEST_F(RelayRulesDialogsTest, ASaveGivesTheStoredTargetOrKeepsTheFormOpenWithItsError) {
  struct Case {
    const char* typed;
    // The error shown; none: the form closes.
    std::optional<const char*> error;
    std::string target;
    RelayRuleTargetType type = RelayRuleTargetType::domain;
  };
  // Blank input has its own error, apart from malformed input. The accepted cases show the
  // normalization: the scheme, the trailing slash and the capital go; /24 keeps the first three
  // bytes, so 77 becomes 0; brackets and port are dropped from the IPv6 address.
  const Case cases[] = {
      {"", "Empty!"},
      {"   ", "Empty!"},
      {"two words", "Invalid!"},
      {"scheme://Example.com/", std::nullopt, "example.com"},
      {"192.168.1.77/24", std::nullopt, "192.168.1.0/24", RelayRuleTargetType::ip},
      {"[2001:db8::1]:443", std::nullopt, "2001:db8::1", RelayRuleTargetType::ip},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // No existing rule is given, which is what selects the "Add rule" title checked below.
    auto answer = showRuleFormDialog(page(), {.destinations = kExits, .labelOf = labelOf});
    tester.pumpAndSettle();
    EXPECT_TRUE(find::text("Add rule").exists());
    tester.enterText(find::byKey(named(RuleFormDialog::kTargetFieldKey)), c.typed);
    tapKey(RuleFormDialog::kSaveKey);
    if (c.error) {
      EXPECT_FALSE(answer.isReady());
      EXPECT_EQ(tester.widget<Text>(find::byKey(named(RuleFormDialog::kErrorKey))).props.data, *c.error);
      // Closes the form that the error kept open; otherwise the next case would open its own on
      // top and the keys would match twice.
      tapKey(RuleFormDialog::kCancelKey);
      EXPECT_EQ(answered(answer), std::nullopt);
      continue;
    }
    // The comparison covers all three fields. The destination is left out here, so this also
    // checks that an untouched form means direct.
    EXPECT_EQ(answered(answer), (RuleFormResult{.target = c.target, .targetType = c.type}));
  }
}

// Follows one form through two failed saves and a good one, to show that the error changes on save
// and not on typing.
TEST_F(RelayRulesDialogsTest, TheErrorLineStaysWhileTypingAndIsReportedAsAFieldNotice) {
  auto answer = showRuleFormDialog(page(), {.destinations = kExits, .labelOf = labelOf});
  tester.pumpAndSettle();
  tapKey(RuleFormDialog::kSaveKey);
  tester.enterText(find::byKey(named(RuleFormDialog::kTargetFieldKey)), "example");
  tester.pumpAndSettle();
  EXPECT_TRUE(find::text("Empty!").exists());
  // An assertion, because back() on an empty list is undefined.
  ASSERT_FALSE(reports.notices.empty());
  EXPECT_EQ(reports.notices.back().reason, "relay_rule_error_empty");
  EXPECT_EQ(reports.notices.back().severity, "error");
  EXPECT_EQ(reports.notices.back().presentation, "field");
  // The next save validates again.
  tapKey(RuleFormDialog::kSaveKey);
  // A single label without a dot is refused, so the same form moves from "Empty!" to "Invalid!".
  EXPECT_TRUE(find::text("Invalid!").exists());
  tester.enterText(find::byKey(named(RuleFormDialog::kTargetFieldKey)), "example.org");
  tapKey(std::string(RuleFormDialog::kDestinationPrefix) + "2003");
  tapKey(RuleFormDialog::kSaveKey);
  // The earlier errors leave no trace in the result, and the tapped exit is returned by its id,
  // not its label.
  EXPECT_EQ(answered(answer), (RuleFormResult{.target = "example.org", .destinationServiceId = "2003"}));
}

// The first block edits a rule whose exit 9999 is not in kExits; the second edits a direct rule
// and moves it to an offered exit.
TEST_F(RelayRulesDialogsTest, EditingStartsFromTheRuleAndKeepsAnExitThatIsNoLongerOffered) {
  const std::string direct = std::string(RuleFormDialog::kDestinationPrefix) + "direct";
  const std::string berlin = std::string(RuleFormDialog::kDestinationPrefix) + "2002";
  {
    auto answer = showRuleFormDialog(
        page(), {.existing = rule("gone.example", RelayRuleDestinationType::service, "9999"), .destinations = kExits,
                 .labelOf = labelOf});
    tester.pumpAndSettle();
    EXPECT_TRUE(find::text("Edit rule").exists());
    EXPECT_EQ(tester.widget<TextField>(find::byKey(named(RuleFormDialog::kTargetFieldKey))).props.controller->text(),
              "gone.example");
    // The kept id equals neither row, so no row is marked. In particular it must not look like
    // direct, which would hide where the rule really points.
    EXPECT_FALSE(chosen(direct));
    EXPECT_FALSE(chosen(berlin));
    tapKey(RuleFormDialog::kSaveKey);
    EXPECT_EQ(answered(answer), (RuleFormResult{.target = "gone.example", .destinationServiceId = "9999"}));
  }
  {
    auto answer = showRuleFormDialog(
        page(), {.existing = rule("bank.example", RelayRuleDestinationType::direct, std::nullopt),
                 .destinations = kExits, .labelOf = labelOf});
    tester.pumpAndSettle();
    EXPECT_TRUE(chosen(direct));
    EXPECT_TRUE(find::text("Exit Berlin").exists());
    // Choosing an exit must also clear the mark on direct, since both rows are drawn from the same
    // selected id.
    tapKey(berlin);
    EXPECT_TRUE(chosen(berlin));
    EXPECT_FALSE(chosen(direct));
    tapKey(RuleFormDialog::kSaveKey);
    EXPECT_EQ(answered(answer), (RuleFormResult{.target = "bank.example", .destinationServiceId = "2002"}));
  }
}

TEST_F(RelayRulesDialogsTest, WithoutExitsBothDialogsOfferDirectOnly) {
  // Leaving the destinations out gives an empty list, so direct is the sole row.
  auto form = showRuleFormDialog(page(), {.labelOf = labelOf});
  tester.pumpAndSettle();
  EXPECT_TRUE(find::byKey(named(std::string(RuleFormDialog::kDestinationPrefix) + "direct")).exists());
  EXPECT_FALSE(find::text("Exit Berlin").exists());
  // A tap near the screen corner lands outside the dialog and dismisses it; dismissal must give
  // none, as Cancel does. answered pumps the frames, so no pump is needed here.
  tester.tapAt({4, 4});
  EXPECT_EQ(answered(form), std::nullopt);

  auto preset = showPresetDialog(page(), {.labelOf = labelOf});
  tester.pumpAndSettle();
  EXPECT_TRUE(find::byKey(named(std::string(PresetDialog::kDestinationPrefix) + "direct")).exists());
  EXPECT_FALSE(find::byKey(named(std::string(PresetDialog::kDestinationPrefix) + "2002")).exists());
  tapKey(PresetDialog::kCancelKey);
  EXPECT_EQ(answered(preset), std::nullopt);
}

TEST_F(RelayRulesDialogsTest, ThePresetDialogStartsOnStreamingDirectAndGivesWhatWasPicked) {
  {
    auto answer = showPresetDialog(page(), {.destinations = kExits, .labelOf = labelOf});
    tester.pumpAndSettle();
    // The general presets, in their order.
    const double streaming = tester.getRect(find::text("Streaming")).top;
    const double social = tester.getRect(find::text("Social")).top;
    const double banking = tester.getRect(find::text("Banking")).top;
    EXPECT_LT(streaming, social);
    EXPECT_LT(social, banking);
    EXPECT_TRUE(chosen(std::string(PresetDialog::kPresetPrefix) + "streaming"));
    EXPECT_TRUE(chosen(std::string(PresetDialog::kDestinationPrefix) + "direct"));
    // Applied without touching anything: the result carries the preselected preset, and no service
    // id stands for direct.
    tapKey(PresetDialog::kApplyKey);
    EXPECT_EQ(answered(answer), (PresetApplyResult{.presetId = "streaming"}));
  }
  {
    auto answer = showPresetDialog(page(), {.destinations = kExits, .labelOf = labelOf});
    tester.pumpAndSettle();
    tapKey(std::string(PresetDialog::kPresetPrefix) + "social_media");
    tapKey(std::string(PresetDialog::kDestinationPrefix) + "2003");
    tapKey(PresetDialog::kApplyKey);
    EXPECT_EQ(answered(answer), (PresetApplyResult{.presetId = "social_media", .destinationServiceId = "2003"}));
  }
}

// Both questions share one table, since they differ just in the function called, the button keys
// and the body text.
TEST_F(RelayRulesDialogsTest, TheQuestionsConfirmOnlyWithTheirDestructiveButton) {
  struct Case {
    const char* name;
    bool overwrite;
    std::optional<const char*> button;
    bool answer;
  };
  // A case without a button is a dismissal, which must answer false like Cancel, never leave the
  // future pending.
  const Case cases[] = {
      {"delete confirmed", false, kRelayRuleDeleteConfirmKey, true},
      {"delete cancelled", false, kRelayRuleDeleteCancelKey, false},
      {"delete dismissed", false, std::nullopt, false},
      {"overwrite confirmed", true, kRelayRuleOverwriteConfirmKey, true},
      {"overwrite cancelled", true, kRelayRuleOverwriteCancelKey, false},
      {"overwrite dismissed", true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    async::Future<bool> answer =
        c.overwrite ? confirmRelayRuleOverwrite(page(), "a.example") : confirmRelayRuleDelete(page(), "a.example");
    tester.pumpAndSettle();
    EXPECT_TRUE(find::text(c.overwrite ? "Overwrite a.example?" : "Delete a.example?").exists());
    if (c.button) {
      tapKey(*c.button);
    } else {
      // answer is read directly below, without the answered helper, so the frames have to be
      // pumped here.
      tester.tapAt({4, 4});
      tester.pumpAndSettle();
    }
    // Stops the test before value() would read a future that has not completed.
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(answer.value(), c.answer);
  }
}

// Takes pictures of both dialogs in every screen look. It does not use the fixture, because each
// picture needs an AppScreen of its own made for that look.
TEST(RelayRulesDialogScreens, AsPeopleSeeThem) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    {
      screen_testing::AppScreen screen(look);
      screen.show(ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}));
      screen.tester().pumpAndSettle();
      // Opened for editing with exit 2002, so the picture shows a filled field and a marked
      // service row.
      auto answer = showRuleFormDialog(screen.tester().element(find::byKey(named("page"))),
                                       {.existing = rule("video.example", RelayRuleDestinationType::service, "2002"),
                                        .destinations = kExits,
                                        .labelOf = labelOf});
      screen.tester().pumpAndSettle();
      // The spaces make the target invalid, so the save leaves the form open with its error line
      // in the picture.
      screen.tester().enterText(find::byKey(named(RuleFormDialog::kTargetFieldKey)), "not a target");
      screen.tester().tap(find::byKey(named(RuleFormDialog::kSaveKey)));
      screen.tester().pumpAndSettle();
      // Images are waited for before the capture, as settled frames alone do not mean that they
      // have loaded.
      screen.waitForImages();
      std::cout << "screenshot: " << screen.screenshot("relay_rule_form") << "\n";
      screen.expectCleanAssets();
    }
    {
      // A second screen, so the form left open above is not behind this dialog.
      screen_testing::AppScreen screen(look);
      screen.show(ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}));
      screen.tester().pumpAndSettle();
      auto answer = showPresetDialog(screen.tester().element(find::byKey(named("page"))),
                                     {.destinations = kExits, .labelOf = labelOf});
      screen.tester().pumpAndSettle();
      screen.waitForImages();
      std::cout << "screenshot: " << screen.screenshot("relay_preset_dialog") << "\n";
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
