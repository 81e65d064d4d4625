/*
 * Turns a pick into a list of steps and draws that list as a card. The decisions about state,
 * title and detail sit in pickSteps, which creates no widgets, so its caller can still attach
 * bodies before passing the list to Steps. Steps makes one Step per entry and tells it whether
 * another follows; Step then draws itself from its own data alone. Nothing remembers an earlier
 * pick: the states are derived anew on each call, so a step can also go back if the pick does.
 */
#include "app/features/nopay/screens/picking/nopay_pick_steps.h"

#include <string>
#include <utility>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::nopay_picking {

namespace ui = toolkit::ui;
using namespace nopay_kit;
using toolkit::l10n::Localizations;

namespace {

// The three marker shapes share this size, so the texts beside them don't shift when a step
// changes state, and the joining line is placed from it too.
constexpr double kMarker = 22;
constexpr double kGap = 12;
// Space under a step's texts before the next step.
constexpr double kStepSpacing = 16;

// The exit step of a pair and the connect step of a single route share their states.
StepState connectState(const NopayPickView& pick) {
  // `connected` is tested first, so a connected pick reads as done whatever `exit` holds. Before
  // that, the step waits until there is an exit to connect to.
  if (pick.connected) return StepState::done;
  return pick.exit ? StepState::active : StepState::waiting;
}

ui::WidgetPtr marker(StepState state) {
  switch (state) {
    case StepState::done:
      return ui::Container::create(
          {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
           .decoration = ui::BoxDecoration{.color = kGood.withOpacity(0.18), .shape = ui::BoxShape::circle},
           .width = kMarker,
           .height = kMarker,
           .child = ui::Icon::create({.icon = kCheck, .size = 14, .color = kGood})});
    case StepState::active:
      // The outer box keeps the full marker size while the spinner inside is 14, the same as the
      // check of a done step.
      return ui::SizedBox::create(
          {.width = kMarker,
           .height = kMarker,
           .child = ui::Container::create(
               {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                .child = ui::CircularProgressIndicator::create({.color = kAccent, .strokeWidth = 2, .size = 14})})});
    case StepState::waiting:
      return ui::Container::create(
          {.decoration = ui::BoxDecoration{.border = ui::Border::all(
                                               ui::BorderSide{.color = kMuted.withOpacity(0.6), .width = 1.5}),
                                           .shape = ui::BoxShape::circle},
           .width = kMarker,
           .height = kMarker});
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new state is left out; the empty box keeps the texts in line.
  return ui::SizedBox::create({.width = kMarker, .height = kMarker});
}

}  // namespace

// Gives four steps for a single or undecided route and five for a pair. The page attaches bodies
// to the first and last entries, so the search must stay at the front and the checks at the back.
// The checks are never marked done here: they wait until the pick is connected and are active from
// then on.
std::vector<StepData> pickSteps(const NopayPickView& pick, bool pairExact, const Localizations& texts) {
  // Only the first two steps go by this flag; the later ones look at the pair, entry, exit and
  // connection.
  const bool searched = pick.answered;
  std::vector<StepData> steps;

  // 1: the probe search.
  steps.push_back({.state = searched ? StepState::done : StepState::active,
                   .title = npTr(texts, "pick_step_search"),
                   .accent = kMuted});

  // 2: the choice between a single exit and a pair.
  StepData choose{.title = npTr(texts, "pick_step_choose"), .accent = kMuted};
  if (!searched) {
    choose.state = StepState::waiting;
  } else {
    // `||` binds tighter than `?:`, so either an exit or a pair makes the choice done. The pair is
    // tested first for the text because a pair can have an exit as well, and would otherwise read
    // as a single route.
    choose.state = pick.exit || pick.pair ? StepState::done : StepState::active;
    if (pick.pair) {
      choose.detail = npTr(texts, "pick_choose_pair");
    } else if (pick.exit) {
      choose.detail = npTr(texts, "pick_choose_single");
    }
  }
  steps.push_back(std::move(choose));

  // 3: bringing the route up.
  if (pick.pair) {
    // Having an entry is not enough to finish this step: it stays active until the entry's time is
    // there. It never waits, since a pair has already been chosen on this path.
    StepData entry{.state = pick.entryMs ? StepState::done : StepState::active,
                   .title = npTr(texts, pairExact ? "pick_step_entry" : "pick_step_entry_near"),
                   .accent = kGood};
    // The detail grows with what is known: nothing without an entry, then the place, then the
    // place with its time.
    if (pick.entry && pick.entryMs) {
      entry.detail = npTr(texts, "place_ms", {{"place", pick.entry->label()}, {"ms", std::to_string(*pick.entryMs)}});
    } else if (pick.entry) {
      entry.detail = pick.entry->label();
    }
    steps.push_back(std::move(entry));
    StepData exit{.state = connectState(pick), .title = npTr(texts, "pick_step_exit"), .accent = kAccent};
    if (pick.exit) exit.detail = pick.exit->countryName + " · " + npTr(texts, "pick_checking");
    steps.push_back(std::move(exit));
  } else {
    // The title changes from the general wording to the exit's name once there is one, while the
    // step keeps its place in the list.
    StepData connect{.state = connectState(pick),
                     .title = pick.exit ? npTr(texts, "pick_step_connect", {{"place", pick.exit->label()}})
                                        : npTr(texts, "pick_step_connect_any"),
                     .accent = kAccent};
    // The note goes away on connecting, the same moment the checks step below turns active.
    if (pick.exit && !pick.connected) connect.detail = npTr(texts, "pick_checking");
    steps.push_back(std::move(connect));
  }

  // 4: the route checks.
  steps.push_back({.state = pick.connected ? StepState::active : StepState::waiting,
                   .title = npTr(texts, "pick_step_checks"),
                   .accent = kMuted});
  return steps;
}

// Stacks the texts and the optional body in a column beside the marker. The height of that column
// decides the height of the step, and the line is stretched to match, so a body of any height
// needs no measuring here.
ui::WidgetPtr Step::build(ui::BuildContext&) const {
  const StepData& data = props.data;
  ui::WidgetList column = {ui::Text::create(
      {.data = data.title,
       .style = kitText(14, data.state == StepState::waiting ? kMuted : kText, ui::FontWeight::w600, 1.3)})};
  // The gaps are added together with what they precede, so a step without detail or body leaves no
  // blank space.
  if (data.detail) {
    column.push_back(ui::SizedBox::create({.height = 2}));
    column.push_back(
        ui::Text::create({.data = *data.detail, .style = kitText(12.5, data.accent, ui::FontWeight::w500)}));
  }
  if (data.body) {
    column.push_back(ui::SizedBox::create({.height = 8}));
    column.push_back(data.body);
  }
  // The spacing to the next step is part of this step's own column and not of the card. This makes
  // the step reach down to the next marker, which lets the line bridge the gap.
  if (props.line) column.push_back(ui::SizedBox::create({.height = kStepSpacing}));
  ui::WidgetPtr row = ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {
           marker(data.state), ui::SizedBox::create({.width = kGap}),
           ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                              .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                              .children = std::move(column)})})}});
  if (!props.line) return row;
  // The line runs from under the marker to the bottom of this step, where the next begins.
  const ui::Color lineColour = data.state == StepState::done ? kGood.withOpacity(0.6) : kCardBorder;
  // The line starts at 22 / 2 - 0.75 = 10.25 and is 1.5 wide, so its middle is at 11, the marker's
  // centre. It leaves 3 free below this marker (top = 22 + 3 = 25) and 3 above the next. The
  // directional `start` keeps it under the marker in right-to-left layouts. The row is the one
  // child without a position, so it gives the stack its size.
  return ui::Stack::create(
      {.children = {row, ui::PositionedDirectional::create({.start = kMarker / 2 - 0.75,
                                                            .top = kMarker + 3,
                                                            .bottom = 3,
                                                            .width = 1.5,
                                                            .child = ui::Container::create({.color = lineColour})})}});
}

ui::WidgetPtr Steps::build(ui::BuildContext&) const {
  ui::WidgetList children;
  for (std::size_t i = 0; i < props.steps.size(); ++i) {
    // With four steps, i = 0, 1 and 2 get a line and i = 3 does not. Adding to `i` instead of
    // subtracting from the unsigned size avoids a wrap-around for an empty list.
    children.push_back(Step::create({.data = props.steps[i], .line = i + 1 < props.steps.size()}));
  }
  return ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

}  // namespace korvel::app::nopay_picking
