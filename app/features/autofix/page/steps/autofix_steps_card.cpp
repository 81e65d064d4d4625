/*
 * Draws the check-list by merging the app's local rows and the backend's steps into one ordered
 * list of row props, then building a keyed StepRow from each. Row order, states and connector
 * targets are settled in StepsCard::rows, so a StepRow can colour its connector without knowing
 * its neighbours. A StepRow lays its glyph and connector over an indented column of title and
 * chips, and makes the chips from the step's probes. Data flows one way, from props to widgets;
 * the only way back is the onHide callback.
 */
#include "app/features/autofix/page/steps/autofix_steps_card.h"

#include <chrono>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "app/features/autofix/page/look/autofix_protocol_label.h"
#include "app/features/autofix/page/look/autofix_step_glyph.h"
#include "app/features/autofix/page/steps/autofix_step_texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_default_text_style.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

// Also sets the least height of the title line and the place of the connector, so these move
// together when it changes.
constexpr double kGlyphSize = 26;
// 26 + 12 = 38: the glyph is laid over the text column in a Stack and takes no room of its own, so
// the text has to be moved clear of it.
constexpr double kTextIndent = kGlyphSize + 12;
// The room under a row's text, which the connector spans down to the next row.
constexpr double kRowGap = 14;
// The connector between rows that have not both begun.
constexpr ui::Color kDarkConnector{0xFF26324D};

const ui::IconData kTick{0xe5ca};
const ui::IconData kCross{0xe5cd};

// Row names must differ within a card; the prefixes "autofix-local-" and "autofix-step-" keep a
// local row from sharing a key with a server row.
ui::KeyRef named(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Chips come in a fixed order: places reached, then sites, then protocols, each group in the order
// the step holds it. A local row has no step and so gets none.
ui::WidgetList chipsOf(const StepRowProps& props, const toolkit::l10n::Localizations& texts) {
  ui::WidgetList chips;
  if (!props.step) return chips;
  const AutofixStep& step = *props.step;
  for (const AutofixReachChip& reach : autofixReachChips(step, props.locationLabel, texts)) {
    chips.push_back(Chip::create({.label = reach.label, .ok = reach.ok}));
  }
  for (const AutofixProbe& site : step.sites) {
    chips.push_back(Chip::create({.label = probeLabel(site, /*asCity=*/false, /*asSite=*/true, texts), .ok = site.ok}));
  }
  for (const AutofixProbe& protocol : step.protocols) {
    chips.push_back(Chip::create({.label = autofixProtocolLabel(protocol.name), .ok = protocol.ok}));
  }
  return chips;
}

ui::WidgetPtr titleLine(const StepRowProps& props, const toolkit::l10n::Localizations& texts) {
  const bool pending = props.state == AutofixStepState::pending;
  // The title is flexible, so a long one gives way to the status word beside it. Leaving pending
  // changes its colour and weight over 260 ms.
  ui::WidgetList parts = {
      ui::Flexible::create({.child = ui::AnimatedDefaultTextStyle::create(
                                {.style = t(14.5, {.color = pending ? kMuted : ui::Color(0xFFFFFFFF),
                                                   .height = 1.25,
                                                   .weight = pending ? ui::FontWeight::w400 : ui::FontWeight::w600}),
                                 .duration = 260ms,
                                 .child = ui::Text::create({.data = props.title})})})};
  // Only these two states are spelled out in words; for the others the glyph alone tells the
  // result.
  if (props.state == AutofixStepState::running || props.state == AutofixStepState::skipped) {
    const bool running = props.state == AutofixStepState::running;
    parts.push_back(ui::SizedBox::create({.width = 8}));
    parts.push_back(ui::Text::create({.data = texts.tr(running ? "autofix_step_running" : "autofix_step_skipped"),
                                      .style = t(12, {.color = running ? kAccent : kMuted}),
                                      .maxLines = 1}));
  }
  // The least height equals the glyph's, so a one-line title is centred beside the glyph, while a
  // longer title grows downwards from the same top edge.
  return ui::Container::create({.alignment = ui::AlignmentGeometry(ui::AlignmentDirectional::centerStart),
                                .constraints = ui::BoxConstraints{.minHeight = kGlyphSize},
                                .child = ui::Row::create({.children = std::move(parts)})});
}

}  // namespace

bool StepRow::connectorDone(AutofixStepState state, std::optional<AutofixStepState> nextState) {
  // Finished means that no more work is due, not that the step passed: a failed or skipped row
  // counts too.
  const bool finished = state == AutofixStepState::ok || state == AutofixStepState::warn ||
                        state == AutofixStepState::fail || state == AutofixStepState::skipped;
  // An empty nextState is not equal to pending, so a finished row without a known next state
  // counts as done. (ok, running) and (fail, none) give true; (ok, pending) and (running, ok) give
  // false.
  return finished && nextState != AutofixStepState::pending;
}

ui::WidgetPtr StepRow::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList chips = chipsOf(props, texts);
  // The animated box is there even without chips, around an empty child, so that the row grows
  // over 300 ms when results arrive instead of jumping.
  const ui::WidgetPtr chipArea = ui::AnimatedSize::create(
      {.alignment = ui::AlignmentDirectional::topStart,
       .duration = 300ms,
       .child = chips.empty()
                    ? ui::WidgetPtr(ui::SizedBox::create({.width = 0, .height = 0}))
                    : ui::Padding::create(
                          {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.top = 6})),
                           .child = ui::Wrap::create({.spacing = 6, .runSpacing = 6, .children = std::move(chips)})})});
  // The padded text column is the only layer that is not positioned, so it sets the height of the
  // row. The gap of 14 is padding inside the row rather than space between rows, which lets the
  // connector run through it.
  ui::WidgetList layers = {
      ui::Padding::create(
          {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{kTextIndent, 0, 0, props.isLast ? 0 : kRowGap}),
           .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                        .children = {titleLine(props, texts), chipArea}})}),
      ui::PositionedDirectional::create(
          {.start = 0, .top = 0, .child = StepGlyph::create({.state = props.state, .size = kGlyphSize})}),
  };
  if (!props.isLast) {
    const ui::Color color = connectorDone(props.state, props.nextState) ? kSuccess.withOpacity(0.45) : kDarkConnector;
    // The line is 2 wide and starts at (26 - 2) / 2 = 12, centred under the glyph. It has no
    // height of its own but is stretched between top and bottom: in a row 26 + 14 = 40 high it
    // runs from 28 to 38, and chips or a wrapped title make it longer.
    layers.push_back(ui::PositionedDirectional::create(
        {.start = (kGlyphSize - 2) / 2,
         .top = kGlyphSize + 2,
         .bottom = 2,
         .width = 2,
         .child = ui::AnimatedContainer::create(
             {.decoration = ui::BoxDecoration{.color = color,
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(1))},
              .duration = 400ms})}));
  }
  return ui::Stack::create({.clipBehavior = ui::Clip::none, .children = std::move(layers)});
}

ui::WidgetPtr Chip::build(ui::BuildContext&) const {
  // One colour drives the whole chip: a faint fill, a stronger border and the full-strength icon.
  // The label keeps the body text colour, so the result is told by icon and tint.
  const ui::Color color = props.ok ? kSuccess : kFailure;
  // The radius is far larger than half the chip's height, which gives fully rounded ends.
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional{10, 4, 8, 4}),
       .decoration =
           ui::BoxDecoration{.color = color.withOpacity(0.10),
                             .border = ui::Border::all(ui::BorderSide{.color = color.withOpacity(0.30), .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(999))},
       .child = ui::Row::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {
                ui::Text::create({.data = props.label,
                                  .style = t(12, {.color = kBodyText, .height = 1.2, .weight = ui::FontWeight::w600}),
                                  .maxLines = 1}),
                ui::SizedBox::create({.width = 4}),
                ui::Icon::create({.icon = props.ok ? kTick : kCross, .size = 13, .color = color})}})});
}

AutofixStepState StepsCard::stateOf(const StepsCardProps& props, AutofixStepKey key) {
  if (props.state) {
    // A reported step wins over everything below, whatever the checking and preparing flags say.
    if (std::optional<AutofixStep> step = props.state->step(key)) return step->state;
  }
  // Before the backend names its first step, the node row shows that the check has begun.
  if (props.checking && !props.preparing && key == AutofixStepKey::node) {
    // The condition covers both a missing state and one without steps. As soon as another step is
    // reported, a node step that is still missing shows as pending.
    return !props.state || props.state->steps.empty() ? AutofixStepState::running : AutofixStepState::pending;
  }
  return AutofixStepState::pending;
}

std::vector<StepsCard::Row> StepsCard::rows(const StepsCardProps& props, const toolkit::l10n::Localizations& texts) {
  const bool settling = props.state && props.state->nodeSettling;
  const std::vector<LocalCheckRow> local = localSteps(props.facts, props.preparing, settling, texts);
  // No keys means no server rows: the local rows then stand alone, firstServer is none and the
  // last local row ends the list.
  const std::vector<AutofixStepKey> keys =
      props.showServerSteps ? listedStepKeys(props.state) : std::vector<AutofixStepKey>{};
  // Every local row's connector follows the first server row.
  const std::optional<AutofixStepState> firstServer =
      keys.empty() ? std::nullopt : std::optional<AutofixStepState>(stateOf(props, keys.front()));

  std::vector<Row> rows;
  // The last row is found by name, which works because localSteps gives each name at most once.
  // With tunnel and direct both ok, both connectors are lit once the node is running and stay dark
  // while it is pending.
  for (const LocalCheckRow& row : local) {
    rows.push_back({.keyName = "autofix-local-" + row.name,
                    .row = {.title = row.title,
                            .state = row.state,
                            .isLast = keys.empty() && row.name == local.back().name,
                            .nextState = firstServer}});
  }
  // The next state comes from stateOf rather than from the step itself, so a step the backend has
  // not reported counts as pending and keeps the connector above it dark. Only these rows carry a
  // step and the location label, which the chips need.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::optional<AutofixStep> step = props.state ? props.state->step(keys[i]) : std::nullopt;
    const bool last = i + 1 == keys.size();
    rows.push_back(
        {.keyName = "autofix-step-" + std::string(keys[i].name()),
         .row = {.title = stepTitle(keys[i], step, texts),
                 .state = stateOf(props, keys[i]),
                 .step = step,
                 .isLast = last,
                 .nextState = last ? std::nullopt : std::optional<AutofixStepState>(stateOf(props, keys[i + 1])),
                 .locationLabel = props.locationLabel}});
  }
  return rows;
}

ui::WidgetPtr StepsCard::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList children;
  for (Row& row : rows(props, texts)) {
    // The key has to be set before the row's props are moved into the widget on the next line.
    // Moving is fine here, as the list from rows() is a temporary that lives until the loop ends.
    row.row.key = named(row.keyName);
    children.push_back(StepRow::create(std::move(row.row)));
  }
  if (props.onHide) {
    children.push_back(ui::SizedBox::create({.height = 4}));
    children.push_back(ui::Align::create(
        {.alignment = ui::Alignment::center,
         .child = ui::TextButton::create(
             {.key = named("autofix-steps-hide"),
              .onPressed = props.onHide,
              .child =
                  ui::Text::create({.data = texts.tr("autofix_steps_hide"),
                                    .style = t(13, {.color = kSecondaryText, .weight = ui::FontWeight::w600})})})}));
  }
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration =
           ui::BoxDecoration{.color = kCardSurface,
                             .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(kCardRadius))},
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

}  // namespace korvel::app::autofix_page
