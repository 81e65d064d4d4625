/*
 * Chooses between two kinds of panel by phase: an outcome panel when the user has to act, and a
 * three-line progress panel otherwise. Data runs one way, from the props through the phase to the
 * widgets, and the callbacks are handed to the buttons without being called here. Both outcome
 * cases fill the same panel widget, which sets the icon, title, text and actions under one tint.
 * No progress is remembered between builds; the state of each line is worked out anew from the
 * phase.
 */
#include "app/features/autofix/page/solution/autofix_apply_progress.h"

#include <utility>

#include "app/features/autofix/page/look/autofix_actions.h"
#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/look/autofix_scale_in.h"
#include "app/features/autofix/page/solution/autofix_solution_icons.h"
#include "app/features/autofix/page/look/autofix_step_glyph.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef uiKey(const char* name) { return ui::ValueKey<std::string>::make(name); }

// `before` marks a line that comes ahead of the running one. Finished and running lines are white
// and only the running one is bold, which leaves the lines still to come muted.
ui::WidgetPtr progressLine(AutofixStepState state, std::string text, bool before) {
  const bool running = state == AutofixStepState::running;
  const ui::Color colour = running || before ? ui::Color{0xFFFFFFFF} : kMuted;
  return ui::Row::create(
      {.children = {StepGlyph::create({.state = state, .size = 20}), ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Text::create(
                                              {.data = std::move(text),
                                               .style = t(14, {.color = colour,
                                                               .weight = running ? ui::FontWeight::w700
                                                                                 : ui::FontWeight::w400})})})}});
}

// Applying, then reconnecting, then traffic flowing: while the fix is being applied only the
// first line runs; once it is applied the reconnect runs.
ui::WidgetPtr progressPanel(AutofixPhase phase, const toolkit::l10n::Localizations& texts) {
  // Every phase other than applying is drawn as reconnecting, so a phase that needs a panel of its
  // own must be handled in build before this is called.
  const bool applying = phase == AutofixPhase::applying;
  // While applying, the lines read running, pending, pending; afterwards they read ok, running,
  // pending. The last line stays pending in both cases, as this panel has no state in which
  // traffic already flows.
  const AutofixStepState states[3] = {
      applying ? AutofixStepState::running : AutofixStepState::ok,
      applying ? AutofixStepState::pending : AutofixStepState::running,
      AutofixStepState::pending,
  };
  const char* keys[3] = {"autofix_applying", "autofix_reconnecting", "autofix_traffic_flows"};
  const int runningLine = applying ? 0 : 1;
  ui::WidgetList lines;
  for (int i = 0; i < 3; ++i) {
    // The gap goes in before each line but the first, so the panel's padding stays even at top and
    // bottom.
    if (i > 0) lines.push_back(ui::SizedBox::create({.height = 12}));
    lines.push_back(progressLine(states[i], texts.tr(keys[i]), i < runningLine));
  }
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.06),
                                       .border = ui::Border::all(ui::BorderSide{.color = kAccent.withOpacity(0.25), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)})});
}

}  // namespace

// Checkout and the failed outcome return early; whatever phase is left falls through to the
// progress panel.
ui::WidgetPtr ApplyProgress::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  if (props.phase == AutofixPhase::checkout) {
    // The arrow of the leaving action points to where a line of text starts: left in left-to-right
    // languages, right in right-to-left ones. Without a surrounding direction, left-to-right is
    // assumed.
    const bool rtl = ui::Directionality::maybeOf(context).value_or(ui::TextDirection::ltr) == ui::TextDirection::rtl;
    return Outcome::create(
        {.icon = icons::shoppingBag,
         .color = kAccent,
         .title = texts.tr("autofix_checkout_title"),
         .text = texts.tr("autofix_checkout_text"),
         .actions = {PrimaryAction::create({.key = uiKey(kCheckoutVerifyKey),
                                            .label = texts.tr("autofix_verify_button"),
                                            .onPressed = props.onVerify}),
                     QuietAction::create({.icon = rtl ? icons::arrowForward : icons::arrowBack,
                                          .label = texts.tr("autofix_done_button"),
                                          .onPressed = props.onDone})}});
  }
  if (props.phase == AutofixPhase::notHelped) {
    ui::WidgetList actions = {
        PrimaryAction::create({.label = texts.tr("autofix_retry"), .onPressed = props.onRetry}),
        QuietAction::create({.icon = icons::chatBubble, .label = texts.tr("autofix_ask_zel"), .onPressed = props.onAskZel}),
    };
    // An empty callback means the outside client is not on offer, so its button is left out
    // altogether rather than shown without an effect.
    if (props.onOpenRire) {
      actions.push_back(QuietAction::create({.key = uiKey(kOpenRireKey),
                                             .icon = icons::lightningBolt,
                                             .label = texts.tr("autofix_open_rire"),
                                             .onPressed = props.onOpenRire}));
    }
    // A reconnect timeout changes the body text alone; the title and the actions are the same for
    // both failures.
    return Outcome::create(
        {.icon = icons::error,
         .color = kWarning,
         .title = texts.tr("autofix_not_helped_title"),
         .text = texts.tr(props.reconnectTimeout ? "autofix_reconnect_timeout_text" : "autofix_not_helped_text"),
         .actions = std::move(actions)});
  }
  return progressPanel(props.phase, texts);
}

// The one colour from the props serves the icon at full strength, the border at 35 % and the
// ground at 8 %, so a caller sets the whole mood of the panel with it. The title is expanded so
// that it wraps beside the icon.
ui::WidgetPtr Outcome::build(ui::BuildContext&) const {
  ui::WidgetList children = {
      ui::Row::create(
          {.children = {scaleIn(kIconStartScale, ui::Icon::create({.icon = props.icon, .size = 26, .color = props.color})),
                        ui::SizedBox::create({.width = 10}),
                        ui::Expanded::create({.child = ui::Text::create(
                                                  {.data = props.title,
                                                   .style = t(17, {.weight = ui::FontWeight::w700})})})}}),
      ui::SizedBox::create({.height = 8}),
      ui::Text::create({.data = props.text, .style = t(14, {.color = kBodyText})}),
  };
  // With actions, the 6 here and the 10 ahead of each one put 16 between the text and the first
  // button and 10 between buttons. Without actions nothing is added, so the panel ends at its text
  // and padding.
  if (!props.actions.empty()) {
    children.push_back(ui::SizedBox::create({.height = 6}));
    for (const ui::WidgetPtr& action : props.actions) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(action);
    }
  }
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = props.color.withOpacity(0.08),
                                       .border = ui::Border::all(ui::BorderSide{.color = props.color.withOpacity(0.35), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

}  // namespace korvel::app::autofix_page
