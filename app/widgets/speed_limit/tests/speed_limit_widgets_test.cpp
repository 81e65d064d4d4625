// The speed limit texts that several screens show, the received speed limit note in its
// guest and company forms, and screenshots of the editor and the note as the program draws
// them.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/speed_limit/received_speed_limit_note.h"
#include "app/widgets/speed_limit/speed_limit_editor.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

std::shared_ptr<const toolkit::l10n::Localizations> limitTexts() {
  // Fixed English texts let the tests compare whole lines, whatever the program's own translations
  // say. The two owner and company texts carry {value}, which the note fills with the value text.
  return widget_testing::texts({{"speed_unit", "Mbit/s"},
                                {"speed_limit_mode_unlimited", "Unlimited"},
                                {"speed_limit_state_applied", "Applied"},
                                {"speed_limit_state_pending", "Being applied"},
                                {"speed_limit_state_unsupported", "Not supported"},
                                {"speed_limit_state_failed", "Failed"},
                                {"speed_limit_state_none", "No limit"},
                                {"speed_limit_owner_limited", "Limited by the owner: {value}"},
                                {"speed_limit_company_limited", "Limited by your company: {value}"},
                                {"speed_limit_draxo_only", "Draxo only"}});
}

TEST(SpeedLimitTextsTest, TheStateValueAndSummaryTexts) {
  const auto texts = limitTexts();
  const std::pair<SpeedLimitState, std::string> states[] = {{SpeedLimitState::applied, "Applied"},
                                                            {SpeedLimitState::pending, "Being applied"},
                                                            {SpeedLimitState::unsupported, "Not supported"},
                                                            {SpeedLimitState::failed, "Failed"},
                                                            {SpeedLimitState::none, "No limit"}};
  // The translation key is built from the state's name, so a renamed state or a missing table
  // entry fails here for that state.
  for (const auto& [state, text] : states) EXPECT_EQ(speedLimitStateText(*texts, state), text);

  // The rates cover both ends of the scale: 64 kbit/s needs three decimals (0.064), and 10000000
  // kbit/s becomes 10000 without a grouping sign. With one rate missing, neither its arrow nor the
  // separator may remain.
  struct Value {
    std::optional<std::int64_t> down;
    std::optional<std::int64_t> up;
    std::string text;
  } values[] = {
      {8000, 1500, "\u2193 8 \u00b7 \u2191 1.5 Mbit/s"},
      {64, std::nullopt, "\u2193 0.064 Mbit/s"},
      {std::nullopt, 10000000, "\u2191 10000 Mbit/s"},
      {std::nullopt, std::nullopt, "Unlimited"},  // never an empty line
  };
  for (const Value& v : values) EXPECT_EQ(speedLimitValueText(*texts, v.down, v.up), v.text);

  // The mode decides before the rates do: the unlimited limit still carries 2000 kbit/s and is
  // given an inherit label, yet neither may show. A limit without rates reads as unlimited, and
  // the label counts in mode inherit alone.
  struct Summary {
    SpeedLimit limit;
    std::optional<std::string> inheritLabel;
    std::string text;
  } summaries[] = {
      {{.mode = SpeedLimitMode::limit, .downloadKbps = 2000}, std::nullopt, "\u2193 2 Mbit/s"},
      {{.mode = SpeedLimitMode::limit}, std::nullopt, "Unlimited"},
      {{.mode = SpeedLimitMode::unlimited, .downloadKbps = 2000}, "As for guests", "Unlimited"},
      {{.mode = SpeedLimitMode::inherit}, "As for guests", "As for guests"},
      {{.mode = SpeedLimitMode::inherit}, std::nullopt, "Unlimited"},
  };
  for (const Summary& s : summaries) EXPECT_EQ(speedLimitSummary(*texts, s.limit, s.inheritLabel), s.text);
}

TEST(ReceivedSpeedLimitNoteTest, TheGuestAndTheCompanyFormSayWhoLimitedIt) {
  ui::WidgetTester tester(ui::WidgetTesterOptions{.size = {400, 200}});
  // Declared after the tester because it refers to the tester's executor; locals are destroyed in
  // reverse order, so the scope ends while that executor still exists.
  const toolkit::async::Executor::Scope scope(tester.executor());
  const SpeedLimitValue limit{.downloadKbps = 8000, .uploadKbps = 1500};
  tester.pumpWidget(ui::Localizations::create(
      {.localizations = limitTexts(),
       .child = ui::Column::create({.children = {ReceivedSpeedLimitNote::create({.limit = limit}),
                                                 ReceivedSpeedLimitNote::create({.limit = {.uploadKbps = 500},
                                                                                 .company = true})}})}));
  // The whole line is compared, so the wording around {value}, the arrows and the separator are
  // all checked together. The company note gets only an upload, 500 kbit/s, and has to read 0.5
  // with no download part.
  EXPECT_EQ(find::text("Limited by the owner: \u2193 8 \u00b7 \u2191 1.5 Mbit/s").count(), 1u);
  EXPECT_EQ(find::text("Limited by your company: \u2191 0.5 Mbit/s").count(), 1u);
  EXPECT_EQ(find::text("Draxo only").count(), 2u) << "under each form";
}

// The editor limited with values, the editor showing a field error and a refused save, and
// the two forms of the note, in every look.
TEST(SpeedLimitScreensTest, TheEditorAndTheNote) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  using screen_testing::AppScreen;
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // Adds the look's name to a failure, as the same checks run once for each look.
    SCOPED_TRACE(look.name());
    const auto framed = [](ui::WidgetPtr child) {
      return ui::Align::create({.alignment = ui::Alignment::topCenter,
                                .child = ui::Padding::create({.padding = ui::EdgeInsets::all(20), .child = std::move(child)})});
    };
    {
      // Each picture gets a screen of its own inside a block, so typed text and messages of one
      // editor cannot reach the next picture.
      AppScreen screen(look, {400, 360});
      screen.show(framed(SpeedLimitEditor::create(
          {.initial = {.mode = SpeedLimitMode::limit, .downloadKbps = 8000, .uploadKbps = 1500},
           .modes = {SpeedLimitMode::inherit, SpeedLimitMode::unlimited, SpeedLimitMode::limit},
           .save = [](SpeedLimit) { return toolkit::async::makeReadyFuture(std::optional<std::string>()); },
           .keyPrefix = "speed-limit-device"})));
      screen.tester().pumpAndSettle();
      screen.screenshot("speed_limit_editor_limited");
      screen.expectCleanAssets();
    }
    {
      AppScreen screen(look, {400, 400});
      // The refusal comes from the screen's own texts, so the picture shows a real translation and
      // not a bare key.
      const std::string refusal = screen.texts()->tr("speed_limit_share_gone");
      screen.show(framed(SpeedLimitEditor::create(
          {.initial = {.mode = SpeedLimitMode::limit, .uploadKbps = 2000},
           .modes = {SpeedLimitMode::unlimited, SpeedLimitMode::limit},
           .save = [refusal](SpeedLimit) {
             // A text in the answer means refused, while the empty optional in the block above
             // means saved. The future is ready at once, so the picture needs no backend and no
             // waiting.
             return toolkit::async::makeReadyFuture(std::optional<std::string>(refusal));
           },
           .keyPrefix = "speed-limit-guest"})));
      screen.tester().pumpAndSettle();
      // The save has to come before the bad input below. The initial upload of 2000 kbit/s is
      // valid, so the form calls the save operation and gets the refusal; with an error under a
      // field nothing would be sent.
      screen.tester().tap(find::byKey(ui::ValueKey<std::string>::make("speed-limit-guest-save")));
      screen.tester().pumpAndSettle();
      // Asserted, not just expected: without the error text the picture that follows would record
      // the wrong state.
      ASSERT_EQ(find::byKey(ui::ValueKey<std::string>::make("speed-limit-guest-error")).count(), 1u);
      // The comma counts as a decimal sign, so this is 0.01 Mbit/s or 10 kbit/s, under the lowest
      // accepted rate of 64 kbit/s. The error belongs to the download field and appears from
      // typing alone, without another save.
      screen.tester().enterText(find::byKey(ui::ValueKey<std::string>::make("speed-limit-guest-download")), "0,01");
      screen.tester().pumpAndSettle();
      ASSERT_EQ(find::byKey(ui::ValueKey<std::string>::make("speed-limit-guest-download-field-error")).count(), 1u);
      screen.screenshot("speed_limit_editor_error");
      screen.expectCleanAssets();
    }
    {
      AppScreen screen(look, {400, 200});
      // Between them the notes cover a limit with both rates and one with a download only, where
      // 25000 kbit/s shows as 25.
      screen.show(framed(ui::Column::create(
          {.mainAxisSize = ui::MainAxisSize::min,
           .children = {ReceivedSpeedLimitNote::create({.limit = {.downloadKbps = 8000, .uploadKbps = 1500}}),
                        ui::SizedBox::create({.height = 24}),
                        ReceivedSpeedLimitNote::create({.limit = {.downloadKbps = 25000}, .company = true})}})));
      screen.tester().pumpAndSettle();
      screen.screenshot("received_speed_limit_note");
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
