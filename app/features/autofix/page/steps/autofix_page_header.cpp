/*
 * Builds the top of the autofix page: a round badge beside a title with up to two smaller lines
 * under it, and a thin progress bar. Both widgets hold no state of their own and derive what they
 * show from their props on each build. For the header, the phase goes through two separate
 * mappings, one to the badge's icon and colour and one to a translation key, so a phase can change
 * one without the other. Movement between builds is left to the toolkit's implicitly animated
 * widgets, which run from what is on screen to the newly built values.
 */
#include "app/features/autofix/page/steps/autofix_page_header.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "app/features/autofix/page/look/autofix_page_style.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/animation/tween.h"
#include "platform/toolkit/ui/painting/gradient.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_switcher.h"
#include "platform/toolkit/ui/widgets/animation/implicit/tween_animation_builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fractionally_sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::autofix_page {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

// Glyphs of the icon font: a badge with a tick, a sticking plaster, a wand with sparks.
const ui::IconData kVerified{0xef76};
const ui::IconData kHealing{0xe3f3};
const ui::IconData kAutoFix{0xe663};

// The deeper blue the progress bar's fill starts with.
constexpr ui::Color kProgressStart{0xFF4265E8};
// White at alpha 0x1F, that is 31 of 255 or about 12 percent, so the page behind shows through the
// unfilled part.
constexpr ui::Color kProgressTrack{0x1FFFFFFF};

constexpr double kBadgeSize = 52;

// Two animations of equal length run together: the container blends the border and gradient
// colours while the switcher swaps the icon. The switcher tells children apart by type and key, so
// the code point serves as key; without it a new icon would replace the old one with no
// transition. Going from failed to noInternet keeps the same key and colour, so nothing moves.
ui::WidgetPtr badge(AutofixPhase phase) {
  const Header::Badge look = Header::badgeOf(phase);
  return ui::AnimatedContainer::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration =
           ui::BoxDecoration{
               .border = ui::Border::all(ui::BorderSide{.color = look.color.withOpacity(0.45), .width = 1.5}),
               .gradient = ui::RadialGradient{.colors = {look.color.withOpacity(0.34), look.color.withOpacity(0.08)}},
               .shape = ui::BoxShape::circle},
       .width = kBadgeSize,
       .height = kBadgeSize,
       .duration = 400ms,
       .child = ui::AnimatedSwitcher::create(
           {.duration = 400ms,
            .child = ui::Icon::create({.key = ui::ValueKey<int>::make(static_cast<int>(look.icon.codePoint)),
                                       .icon = look.icon,
                                       .size = 26,
                                       .color = look.color})})});
}

ui::WidgetPtr line(std::string text, ui::TextStyle style) {
  return ui::Text::create({.data = std::move(text), .style = std::move(style), .maxLines = 2});
}

}  // namespace

// Phases not named here, including unconfirmed and noSolution, fall to the neutral accent look,
// and so would a newly added phase.
Header::Badge Header::badgeOf(AutofixPhase phase) {
  switch (phase) {
    case AutofixPhase::done:
      return {kVerified, kSuccess};
    case AutofixPhase::failed:
    case AutofixPhase::noInternet:
    case AutofixPhase::tunnelStuck:
    case AutofixPhase::notHelped:
      return {kHealing, kWarning};
    default:
      return {kAutoFix, kAccent};
  }
}

// Gives the translation key of the status line, or nullopt when there is to be none. A needed
// action hides the line whatever the phase. The groups differ from those of badgeOf: notHelped has
// the warning badge yet still shows the ready text.
std::optional<const char*> Header::statusKey(AutofixPhase phase, bool actionNeeded) {
  if (actionNeeded) return std::nullopt;
  switch (phase) {
    case AutofixPhase::unconfirmed:
    case AutofixPhase::tunnelStuck:
    case AutofixPhase::noInternet:
    case AutofixPhase::noSolution:
    case AutofixPhase::failed:
    case AutofixPhase::done:
      return std::nullopt;
    case AutofixPhase::idle:
    case AutofixPhase::preparing:
    case AutofixPhase::starting:
    case AutofixPhase::forceStopping:
    case AutofixPhase::checking:
      return "autofix_status_checking";
    case AutofixPhase::ready:
    case AutofixPhase::applying:
    case AutofixPhase::reconnecting:
    case AutofixPhase::checkout:
    case AutofixPhase::notHelped:
      return "autofix_status_ready";
  }
  // The switch has no default, so a compiler can warn when a new phase is left out; a value
  // matching no case ends here without a status line.
  return std::nullopt;
}

ui::WidgetPtr Header::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList lines = {line(texts.tr("autofix_title"), t(20, {.height = 1.2, .weight = ui::FontWeight::w700}))};
  // The spacer is added together with its line, so an absent label leaves no gap.
  if (!props.locationLabel.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 3}));
    lines.push_back(line("VPN · " + props.locationLabel, t(13, {.color = kSecondaryText})));
  }
  if (const std::optional<const char*> status = statusKey(props.phase, props.actionNeeded)) {
    lines.push_back(ui::SizedBox::create({.height = 3}));
    lines.push_back(line(texts.tr(*status), t(13, {.color = kSecondaryText})));
  }
  // Expanded limits the column to the width left after the 52 badge and the 14 gap, which lets
  // long texts wrap within their two lines instead of overflowing the row.
  return ui::Row::create(
      {.children = {
           badge(props.phase), ui::SizedBox::create({.width = 14}),
           ui::Expanded::create({.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                              .children = std::move(lines)})})}});
}

// Limits the fraction to 0 through 1: 1.3 becomes 1.0 and -0.2 becomes 0.0.
double ProgressBar::filled(double value) { return std::clamp(value, 0.0, 1.0); }

ui::WidgetPtr ProgressBar::build(ui::BuildContext&) const {
  const double value = filled(props.value);
  // Begin and end alike: the first build stands at the value; a later value runs from the
  // width shown to it. The bar fills, and its gradient runs, in the reading direction.
  return ui::TweenAnimationBuilder<double>::create(
      {.tween = ui::Tween<double>(value, value),
       .duration = 600ms,
       .curve = ui::Curves::easeOutCubic,
       .builder = [](ui::BuildContext&, const double& shown, const ui::WidgetPtr&) -> ui::WidgetPtr {
         // The builder captures nothing and takes the width from shown alone, so it can run for
         // every frame after build has returned. With a move from 0.4 to 0.7, shown passes through
         // the values between, quickly at first and slower near the end.
         return ui::Container::create(
             {.decoration = ui::BoxDecoration{.color = kProgressTrack,
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
              .height = 4,
              .child = ui::FractionallySizedBox::create(
                  {.alignment = ui::AlignmentDirectional::centerStart,
                   .widthFactor = shown,
                   .child = ui::Container::create(
                       {.decoration = ui::BoxDecoration{
                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2)),
                            .gradient = ui::LinearGradient{.begin = ui::AlignmentDirectional::centerStart,
                                                           .end = ui::AlignmentDirectional::centerEnd,
                                                           .colors = {kProgressStart, kSuccess}}}})})});
       }});
}

}  // namespace korvel::app::autofix_page
