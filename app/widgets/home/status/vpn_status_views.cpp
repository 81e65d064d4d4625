/*
 * Builds three views of one connection phase, each as localized text in the phase's colour inside
 * a live region. The capsule and the chip are stateless and animate their box from one phase to
 * the next. The block keeps state: each widget change passes the phase to a VpnConnectedClock,
 * which remembers when on began, and starts or stops a one-second ticker. Its build then only
 * reads the clock, so the phase has to reach the clock before the block is drawn.
 */
#include "app/widgets/home/status/vpn_status_views.h"

#include <chrono>

#include "app/widgets/home/animation/ticking.h"
#include "app/widgets/home/status/status_widgets.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Time the capsule and the chip take to move their box to a new phase's look; the text and icon
// inside are replaced at once.
constexpr auto kPhaseMove = std::chrono::milliseconds(250);

// Puts a separator only between parts that have text, so callers can pass missing values as empty
// strings: {"A", "", "B"} gives "A · B", and a list of empty parts gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!text.empty()) text += " · ";
    text += part;
  }
  return text;
}

// The label alone speaks for the child: the child's own semantics are excluded, since otherwise
// its texts would be read in addition to the label.
ui::WidgetPtr liveRegion(const std::string& label, ui::WidgetPtr child) {
  return ui::Semantics::create({.container = true,
                                .label = label,
                                .liveRegion = true,
                                .child = ui::ExcludeSemantics::create({.child = std::move(child)})});
}

ui::WidgetPtr marker(ConnectLabelPhase phase, ui::Color colour) {
  return isBusyPhase(phase) ? statusSpinner(colour) : statusDot(colour);
}

}  // namespace

std::string VpnStatusCapsule::textOf(const VpnStatusCapsuleProps& p, const toolkit::l10n::Localizations& texts) {
  switch (p.phase) {
    case ConnectLabelPhase::on:
      // A missing country or address becomes an empty part, which joined leaves out.
      return joined({texts.tr("vpn_status_protected"), p.country.value_or(""), p.address.value_or("")});
    case ConnectLabelPhase::off:
      return joined({texts.tr("vpn_status_not_protected"), texts.tr("vpn_status_real_ip_visible")});
    default: return texts.tr(statusBusyTextKey(p.phase));
  }
}

ui::WidgetPtr VpnStatusCapsule::build(ui::BuildContext& context) const {
  const std::string text = textOf(props, ui::Localizations::of(context));
  const ui::Color colour = statusPhaseColour(props.phase);
  // The heightFactor of 1 keeps the centring box as tall as the capsule instead of letting it fill
  // the height on offer. Flexible limits the text to the width the row has left and FittedBox
  // scales it down to that, so a long country and address stay on one line without being cut off.
  return liveRegion(
      text,
      ui::Center::create(
          {.heightFactor = 1,
           .child = ui::AnimatedContainer::create(
               {.padding = ui::EdgeInsets::symmetric({.horizontal = 14}),
                .decoration = ui::BoxDecoration{.color = colour.withOpacity(0.14),
                                                .border = ui::Border::all({.color = colour.withOpacity(0.55)}),
                                                .borderRadius = ui::BorderRadius::circular(18)},
                .height = 36,
                .duration = kPhaseMove,
                .child = ui::Row::create(
                    {.mainAxisSize = ui::MainAxisSize::min,
                     .children = {marker(props.phase, colour), ui::SizedBox::create({.width = 8}),
                                  ui::Flexible::create({.child = ui::FittedBox::create(
                                                            {.fit = ui::BoxFit::scaleDown,
                                                             .child = ui::Text::create({.data = text,
                                                                                        .style = statusTextStyle(colour),
                                                                                        .softWrap = false,
                                                                                        .maxLines = 1})})})}})})}));
}

// Can be called again with the same phase: an on that follows an on keeps the first start. On at
// 10 s and again at 15 s still counts from 10 s; on, off, on counts from the second on.
void VpnConnectedClock::follow(ConnectLabelPhase phase) {
  if (phase != ConnectLabelPhase::on) {
    _since.reset();
  } else if (!_since) {
    _since = statusNow();
  }
}

std::string VpnConnectedClock::text() const { return connectedTimeSince(_since); }

namespace {

// Holds what must outlast single builds of the block: the clock's start and the ticker.
class VpnStatusBlockState final : public ui::State<VpnStatusBlock> {
 public:
  // Both hooks run before the build that follows them, so that build finds the start already taken
  // or dropped.
  void initState() override { _sync(); }
  void didUpdateWidget(const VpnStatusBlock&) override { _sync(); }
  void dispose() override { _ticker.stop(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnStatusBlockProps& p = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ui::Color colour = statusPhaseColour(p.phase);
    std::string title;
    std::string sub;
    switch (p.phase) {
      case ConnectLabelPhase::on:
        title = texts.tr("connect_label_c_title_on");
        // Without a country the subline is the running time alone.
        sub = joined({p.country.value_or(""), _clock.text()});
        break;
      case ConnectLabelPhase::off:
        title = texts.tr("connect_label_c_title_off");
        sub = texts.tr("connect_label_c_sub_off");
        break;
      default:
        title = texts.tr(statusBusyTextKey(p.phase));
        sub = texts.tr("connect_label_c_sub_busy");
        break;
    }
    return liveRegion(
        title + ". " + sub,
        ui::Column::create(
            {.mainAxisSize = ui::MainAxisSize::min,
             .children = {ui::Text::create({.data = title,
                                            .style = statusTextStyle(colour, 24, ui::FontWeight::bold),
                                            .textAlign = ui::TextAlign::center}),
                          ui::SizedBox::create({.height = 4}),
                          ui::Text::create({.data = sub,
                                            .style = statusTextStyle(kStatusMutedBlue, 14, ui::FontWeight::w500),
                                            .textAlign = ui::TextAlign::center,
                                            .maxLines = 1,
                                            .overflow = ui::TextOverflow::ellipsis})}}));
  }

 private:
  // Brings the clock and the ticker in line with the widget's phase; it runs for each new widget,
  // also when the phase has not changed.
  void _sync() {
    const ConnectLabelPhase phase = widget().props.phase;
    _clock.follow(phase);
    // A running ticker is left alone, so a widget update in mid-second does not restart the
    // one-second beat.
    if (phase == ConnectLabelPhase::on && !_ticker.running()) {
      // The ticker gets a weak pointer, so it does not own the state it redraws.
      _ticker.start(weak_from_this(), std::chrono::seconds(1));
    } else if (phase != ConnectLabelPhase::on) {
      _ticker.stop();
    }
  }

  VpnConnectedClock _clock;
  Ticking _ticker;
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnStatusBlock::createState() const { return std::make_shared<VpnStatusBlockState>(); }

// Text and icon are chosen in the same switch, so they cannot fall out of step. The phase colour
// goes to the text, the icon and the border, while the fill keeps one colour in every phase.
ui::WidgetPtr VpnHeaderChip::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const ui::Color colour = statusPhaseColour(props.phase);
  std::string text;
  ui::WidgetPtr icon;
  switch (props.phase) {
    case ConnectLabelPhase::on:
      text = texts.tr("vpn_status_protected");
      icon = ui::Icon::create({.icon = status_icons::shieldTick, .size = 16, .color = colour});
      break;
    case ConnectLabelPhase::off:
      text = texts.tr("vpn_status_not_protected");
      icon = ui::Icon::create({.icon = status_icons::shieldOutline, .size = 16, .color = colour});
      break;
    default:
      text = texts.tr(statusBusyTextKey(props.phase));
      icon = statusSpinner(colour, 14);
      break;
  }
  return liveRegion(
      text, ui::AnimatedContainer::create(
                {.padding = ui::EdgeInsets::symmetric({.horizontal = 12}),
                 .decoration = ui::BoxDecoration{.color = ui::Color(0xFF13233F).withOpacity(0.72),
                                                 .border = ui::Border::all({.color = colour.withOpacity(0.5)}),
                                                 .borderRadius = ui::BorderRadius::circular(15)},
                 .height = 30,
                 .duration = kPhaseMove,
                 .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .children = {std::move(icon), ui::SizedBox::create({.width = 6}),
                                                        ui::Text::create({.data = text,
                                                                          .style = statusTextStyle(colour, 13),
                                                                          .softWrap = false,
                                                                          .maxLines = 1})}})}));
}

}  // namespace korvel::app
