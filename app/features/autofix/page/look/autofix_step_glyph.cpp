/*
 * Draws a step's state as a glyph and animates the change from one state to the next. The widget
 * holds no state of its own: each build picks the glyph for the current step state and keys it,
 * and the switcher compares that key with the previous one to decide whether to run a transition.
 */
#include "app/features/autofix/page/look/autofix_step_glyph.h"

#include <chrono>
#include <string>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/effects/transform_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

// Glyphs of the icon font: a tick, an exclamation mark and a cross in a filled circle, a
// minus in a ring.
const ui::IconData kCheckCircle{0xe86c};
const ui::IconData kError{0xe000};
const ui::IconData kCancel{0xe5c9};
const ui::IconData kRemoveCircleOutline{0xe15d};

// Equal states give equal keys, so a rebuild in the same state leaves the glyph in place and does
// not restart its transition.
ui::KeyRef stateKey(AutofixStepState state) { return ui::ValueKey<std::string>::make(std::string(state.name())); }

ui::WidgetPtr icon(ui::IconData glyph, ui::Color color, double size) {
  return ui::Icon::create({.icon = glyph, .size = size, .color = color});
}

// The proportions follow the box's edge. At size 26 the pending ring is about 16 across, and the
// running disc about 22 with a spinner of about 14 inside it; the icons take the full 26.
ui::WidgetPtr glyphOf(AutofixStepState state, double size) {
  switch (state) {
    case AutofixStepState::pending:
      return ui::Container::create(
          {.decoration = ui::BoxDecoration{.border = ui::Border::all(ui::BorderSide{.color = kMuted, .width = 1.5}),
                                           .shape = ui::BoxShape::circle},
           .width = size * 0.62,
           .height = size * 0.62});
    case AutofixStepState::running: {
      const double disc = size * 0.86;
      return ui::Container::create(
          {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
           .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.12),
                                           .border = ui::Border::all(
                                               ui::BorderSide{.color = kAccent.withOpacity(0.45), .width = 1}),
                                           .shape = ui::BoxShape::circle},
           .width = disc,
           .height = disc,
           .child = ui::CircularProgressIndicator::create(
               {.color = kAccent, .strokeWidth = size >= 24 ? 2.2 : 1.8, .size = disc * 0.62})});
    }
    case AutofixStepState::ok:
      return icon(kCheckCircle, kSuccess, size);
    case AutofixStepState::warn:
      return icon(kError, kWarning, size);
    case AutofixStepState::fail:
      return icon(kCancel, kFailure, size);
    case AutofixStepState::skipped:
      return icon(kRemoveCircleOutline, kMuted, size);
  }
  // Reached only by a value outside the cases above; it is drawn like a skipped step, so the
  // function returns a widget on every path.
  return icon(kRemoveCircleOutline, kMuted, size);
}

// The glyph's key tells the switch that the state changed; the switch scales the old glyph
// out and the new one in.
ui::WidgetPtr scaled(ui::WidgetPtr child, double value) {
  return ui::TransformBox::scale({.scale = value, .child = std::move(child)});
}

}  // namespace

ui::WidgetPtr StepGlyph::build(ui::BuildContext&) const {
  const double size = props.size;
  // The fixed box keeps the text beside it from shifting as glyphs of different sizes replace each
  // other. The key sits on the align widget because that is the switcher's direct child: its type
  // is the same in every state, so without the key a new state would count as an update of the old
  // child and nothing would animate.
  return ui::SizedBox::create(
      {.width = size,
       .height = size,
       .child = ui::AnimatedSwitcher::create({.duration = 260ms,
                                              .transitionBuilder = &scaled,
                                              .child = ui::Align::create({.key = stateKey(props.state),
                                                                          .alignment = ui::Alignment::center,
                                                                          .child = glyphOf(props.state, size)})})});
}

}  // namespace korvel::app::autofix_page
