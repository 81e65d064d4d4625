/*
 * Shows the connection phase in one of three looks: a status line, a button with an optional
 * status line, or a card with the connected time and a button; a fourth variant shows nothing.
 * Each build turns the phase into text keys and a colour, then hands both to the helper that draws
 * the chosen look. The state object remembers since when the phase has been on and runs a
 * one-second ticker while the card needs it. That bookkeeping is refreshed when the widget is
 * created or updated, ahead of the build that reads it.
 */
#include "app/widgets/home/status/connect_status_label.h"

#include <chrono>

#include "app/widgets/home/animation/ticking.h"
#include "app/widgets/home/status/status_widgets.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The palette is built on the first call and lives until the program ends, so callers may hold the
// reference. The same goes for the light one.
const ConnectLabelPalette& ConnectLabelPalette::dark() {
  static const ConnectLabelPalette palette{
      .on = ui::Color(0xFF3DDC84),          .off = ui::Color(0xFFFFB454),       .busy = ui::Color(0xFF9DB8F2),
      .onButtonText = ui::Color(0xFFFFFFFF), .outline = ui::Color(0xFF7F9ACB),   .quietFill = ui::Color(0xFF1D3257),
      .quietText = ui::Color(0xFFFFFFFF),    .primaryFill = ui::Color(0xFF4265E8), .danger = ui::Color(0xFFFF8A80),
      .mutedText = ui::Color(0xFFB4C4E4),    .cardBackground = ui::Color(0xFF13233F)};
  return palette;
}

const ConnectLabelPalette& ConnectLabelPalette::light() {
  static const ConnectLabelPalette palette{
      .on = ui::Color(0xFF0B6B38),          .off = ui::Color(0xFF8A4B00),       .busy = ui::Color(0xFF2A4C9A),
      .onButtonText = ui::Color(0xFF0E192D), .outline = ui::Color(0xFF45567A),   .quietFill = ui::Color(0xFFE3EAF7),
      .quietText = ui::Color(0xFF0E192D),    .primaryFill = ui::Color(0xFF3553CF), .danger = ui::Color(0xFFB3261E),
      .mutedText = ui::Color(0xFF45567A),    .cardBackground = ui::Color(0xFFFFFFFF)};
  return palette;
}

// Whatever is neither on nor off takes the busy colour, so a newly added phase would look busy
// without a change here.
ui::Color ConnectLabelPalette::stateColour(ConnectLabelPhase phase) const {
  if (phase == ConnectLabelPhase::on) return on;
  if (phase == ConnectLabelPhase::off) return off;
  return busy;
}

// The strings fill the result by position: line of variant a, status of b, title of c, subtitle of
// c, button. Keep that order when adding a text. The city matters in the on phase alone, where the
// keys without a city avoid a sentence with an unfilled placeholder.
ConnectLabelTexts connectLabelTextKeys(ConnectLabelPhase phase, bool hasCity) {
  // Busy phases are handled first, which leaves on and off for the code below. One key serves as
  // line, status, title and button text; the card's subtitle has its own, so the card does not say
  // the same thing twice.
  if (isBusyPhase(phase)) {
    const std::string busy = statusBusyTextKey(phase);
    return {busy, busy, busy, "connect_label_c_sub_busy", busy};
  }
  if (phase == ConnectLabelPhase::on) {
    return {hasCity ? "connect_label_a_on" : "connect_label_a_on_nocity", "connect_label_status_on",
            "connect_label_c_title_on", hasCity ? "connect_label_c_sub_on" : "connect_label_c_sub_on_nocity",
            "connect_label_action_disconnect"};
  }
  return {"connect_label_a_off", "connect_label_status_off", "connect_label_c_title_off", "connect_label_c_sub_off",
          "connect_label_action_connect"};
}

namespace {

// How long the button takes to blend from one phase's look to the next.
constexpr auto kButtonMove = std::chrono::milliseconds(200);

// Holds what has to outlast a rebuild: the start of the on phase and the ticker. Everything else
// is worked out from the props during build.
class ConnectStatusLabelState final : public ui::State<ConnectStatusLabel> {
 public:
  void initState() override { _sync(); }
  // The new props may carry another phase or variant, and either can start or stop the ticker. The
  // previous widget is not needed, because _sync compares the new props with the stored fields.
  void didUpdateWidget(const ConnectStatusLabel&) override { _sync(); }
  // Ends the ticks along with the label, so none is left running for a state that has gone.
  void dispose() override { _ticker.stop(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const ConnectStatusLabelProps& p = widget().props;
    // Leaves before the theme and the texts are looked up, since an empty box needs neither.
    if (p.variant == ConnectLabelVariant::off) return ui::SizedBox::create({});
    const bool dark = ui::Theme::of(context).brightness == ui::Brightness::dark;
    const ConnectLabelPalette& palette = dark ? ConnectLabelPalette::dark() : ConnectLabelPalette::light();
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // An empty city counts as no city, which keeps the texts from showing a blank name.
    const bool hasCity = p.city && !p.city->empty();
    const ConnectLabelTexts keys = connectLabelTextKeys(p.phase, hasCity);
    const ui::Color state = palette.stateColour(p.phase);
    switch (p.variant) {
      case ConnectLabelVariant::a: {
        // The city is passed just for the on phase, the one whose key can contain it; the busy and
        // off lines take no arguments.
        std::string line = hasCity && p.phase == ConnectLabelPhase::on ? texts.tr(keys.lineA, {{"city", *p.city}})
                                                                       : texts.tr(keys.lineA);
        return _statusLine(line, state);
      }
      case ConnectLabelVariant::b: {
        ui::WidgetPtr button = _button(texts.tr(keys.button), palette, true);
        // A height factor of 1 makes the centring box as tall as the button instead of filling the
        // height it is offered.
        if (!p.showStatus) return ui::Center::create({.heightFactor = 1, .child = std::move(button)});
        // This affects the status line alone; the button keeps the palette of the current theme.
        // With the flag set under a light theme, the line in the on phase is 0xFF3DDC84 instead of
        // 0xFF0B6B38.
        const ui::Color lineColour =
            p.darkStateColors ? ConnectLabelPalette::dark().stateColour(p.phase) : state;
        return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .children = {_statusLine(texts.tr(keys.statusB), lineColour),
                                                ui::SizedBox::create({.height = 12}), std::move(button)}});
      }
      case ConnectLabelVariant::c: return _card(texts, keys, palette, state, hasCity);
      case ConnectLabelVariant::off: break;
    }
    // The switch needs a return after it for the compiler's sake; the variant that breaks out of
    // it was already answered at the top of the method.
    return ui::SizedBox::create({});
  }

 private:
  // The phase shown on since this label first showed it; ticks only for variant c while on.
  void _sync() {
    const ConnectStatusLabelProps& p = widget().props;
    // Leaving the on phase forgets the start, so going from on to busy and back to on counts from
    // zero again. While the phase stays on, the first start is kept: on at second 10 and updated
    // at second 25 still counts from 10. This happens for every variant, so a label switched to
    // the card later shows the full time.
    if (p.phase != ConnectLabelPhase::on) {
      _since.reset();
    } else if (!_since) {
      _since = statusNow();
    }
    // The card is the one look that prints a running time, and it does so in the on phase, so
    // other combinations need no ticks.
    const bool tick = p.variant == ConnectLabelVariant::c && p.phase == ConnectLabelPhase::on;
    // An update that arrives while the ticker runs must not start it again. The ticker receives a
    // weak pointer to this state, which works because createState makes the state through
    // make_shared.
    if (tick && !_ticker.running()) {
      _ticker.start(weak_from_this(), std::chrono::seconds(1));
    } else if (!tick) {
      _ticker.stop();
    }
  }

  // The label on the outer node carries the text for screen readers, and the drawn row is excluded
  // so it is not read a second time. As a live region, a changed line is announced without being
  // focused. Flexible lets a long text wrap within the row instead of overflowing it.
  static ui::WidgetPtr _statusLine(const std::string& text, ui::Color colour) {
    return ui::Semantics::create(
        {.container = true,
         .label = text,
         .liveRegion = true,
         .child = ui::ExcludeSemantics::create({.child = ui::Row::create(
                                                    {.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                     .mainAxisSize = ui::MainAxisSize::min,
                                                     .children = {statusDot(colour), ui::SizedBox::create({.width = 8}),
                                                                  ui::Flexible::create({.child = ui::Text::create(
                                                                                            {.data = text,
                                                                                             .style = statusTextStyle(colour, 15),
                                                                                             .textAlign = ui::TextAlign::center})})}})})});
  }

  // Chooses the look from the phase first and from danger second. Variant b passes danger as true
  // and gets a red outline when on and a quiet fill when off; the card passes false and gets a
  // neutral outline when on and the primary fill when off. Busy looks the same for both.
  ui::WidgetPtr _button(const std::string& text, const ConnectLabelPalette& palette, bool danger) {
    const ConnectStatusLabelProps& p = widget().props;
    const bool busy = isBusyPhase(p.phase);
    const bool on = p.phase == ConnectLabelPhase::on;
    // Fully transparent. The on phase leaves it so, which is why that look consists of border and
    // text alone.
    ui::Color fill(0x00000000);
    ui::Color textColour = palette.quietText;
    std::optional<ui::Color> border;
    if (busy) {
      fill = palette.quietFill;
      // The slightly faded text and the missing border mark the button as inactive while a change
      // is under way.
      textColour = palette.quietText.withOpacity(0.8);
    } else if (on) {
      textColour = danger ? palette.danger : palette.onButtonText;
      border = danger ? palette.danger : palette.outline;
    } else if (danger) {
      fill = palette.quietFill;
      textColour = palette.quietText;
      border = palette.outline;
    } else {
      fill = palette.primaryFill;
      textColour = ui::Color(0xFFFFFFFF);
    }
    // Without a handler the button is drawn in its normal colours but takes no taps and is
    // reported as disabled.
    const bool enabled = !busy && static_cast<bool>(p.onPressed);
    // As an animated container it moves between the fills and borders of two phases rather than
    // jumping. The corner radius of 28 is half the minimum height of 56, which gives fully round
    // ends at that height. Both factors of 1 shrink the centring box to the text, so the minimum
    // size and the padding set the width unless the parent forces one.
    ui::WidgetPtr face = ui::AnimatedContainer::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 24}),
         .decoration = ui::BoxDecoration{.color = fill,
                                         .border = border ? std::optional<ui::Border>(ui::Border::all({.color = *border, .width = 1.5}))
                                                          : std::nullopt,
                                         .borderRadius = ui::BorderRadius::circular(28)},
         .constraints = ui::BoxConstraints{.minWidth = 220, .minHeight = 56},
         .duration = kButtonMove,
         .child = ui::Center::create({.widthFactor = 1,
                                      .heightFactor = 1,
                                      .child = ui::Text::create({.data = text,
                                                                 .style = statusTextStyle(textColour, 16, ui::FontWeight::bold),
                                                                 .textAlign = ui::TextAlign::center})})});
    // The tap area is added just for an enabled button. Opaque hit testing makes the whole face
    // respond, including the part around the text when the fill is transparent.
    if (enabled) {
      face = ui::GestureDetector::create(
          {.onTap = p.onPressed, .behavior = ui::HitTestBehavior::opaque, .child = std::move(face)});
    }
    // The drawn face is excluded from semantics, and the gesture detector's own tap action goes
    // with it, so the handler is given again here for assistive tools.
    return ui::Semantics::create({.container = true,
                                  .label = text,
                                  .button = true,
                                  .enabled = enabled,
                                  .onTap = enabled ? p.onPressed : nullptr,
                                  .child = ui::ExcludeSemantics::create({.child = std::move(face)})});
  }

  // Draws variant c: a round icon beside title and subtitle, with the button below.
  ui::WidgetPtr _card(const toolkit::l10n::Localizations& texts, const ConnectLabelTexts& keys,
                      const ConnectLabelPalette& palette, ui::Color state, bool hasCity) {
    const ConnectStatusLabelProps& p = widget().props;
    const std::string title = texts.tr(keys.titleC);
    std::string sub;
    if (p.phase == ConnectLabelPhase::on) {
      // _sync set the start before this build, as it does whenever the phase is on. The text is
      // computed anew on each build, so the time shown advances through rebuilds.
      const std::string time = connectedTimeSince(_since);
      sub = hasCity ? texts.tr(keys.subC, {{"city", *p.city}, {"time", time}}) : texts.tr(keys.subC, {{"time", time}});
    } else {
      sub = texts.tr(keys.subC);
    }
    // Same split as stateColour: whatever is neither on nor off gets the sync icon, keeping icon
    // and colour in step.
    const ui::IconData& icon = p.phase == ConnectLabelPhase::on    ? status_icons::lock
                               : p.phase == ConnectLabelPhase::off ? status_icons::lockOpen
                                                                   : status_icons::sync;
    // The icon's disc uses the state colour at 0.16 opacity, so it follows the phase without a
    // palette entry of its own. The texts take the remaining width, and the subtitle is cut after
    // one line, so a long city name cannot make the card taller.
    ui::WidgetPtr row = ui::Row::create(
        {.children = {
             ui::Container::create(
                 {.decoration = ui::BoxDecoration{.color = state.withOpacity(0.16), .shape = ui::BoxShape::circle},
                  .width = 40,
                  .height = 40,
                  .child = ui::Center::create({.child = ui::Icon::create({.icon = icon, .size = 20, .color = state})})}),
             ui::SizedBox::create({.width = 12}),
             ui::Expanded::create({.child = ui::Column::create(
                                       {.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                        .children = {ui::Text::create({.data = title,
                                                                       .style = statusTextStyle(state, 16, ui::FontWeight::bold)}),
                                                     ui::SizedBox::create({.height = 2}),
                                                     ui::Text::create({.data = sub,
                                                                       .style = statusTextStyle(palette.mutedText, 13, ui::FontWeight::w500),
                                                                       .maxLines = 1,
                                                                       .overflow = ui::TextOverflow::ellipsis})}})})}});
    // Title and subtitle are read as one phrase, joined with a full stop for a pause. The button
    // stays outside this node, since excluding it here would hide its tap action.
    row = ui::Semantics::create({.container = true,
                                 .label = title + ". " + sub,
                                 .liveRegion = true,
                                 .child = ui::ExcludeSemantics::create({.child = std::move(row)})});
    // The card is at most 342 wide and centred in wider space. Stretch makes the button as wide as
    // the padded inside, so its own minimum width of 220 matters little here.
    return ui::Center::create(
        {.heightFactor = 1,
         .child = ui::ConstrainedBox::create(
             {.constraints = ui::BoxConstraints{.maxWidth = 342},
              .child = ui::Container::create(
                  {.padding = ui::EdgeInsets::all(16),
                   .decoration = ui::BoxDecoration{.color = palette.cardBackground,
                                                   .border = ui::Border::all({.color = state, .width = 1.2}),
                                                   .borderRadius = ui::BorderRadius::circular(20)},
                   .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                .children = {std::move(row), ui::SizedBox::create({.height = 14}),
                                                             _button(texts.tr(keys.button), palette, false)}})})})});
  }

  // Empty unless the phase is on. It is a monotonic time, so changing the device's clock does not
  // alter the time shown.
  std::optional<time::MonoTime> _since;
  Ticking _ticker;
};

}  // namespace

// The state has to be owned by a shared pointer from the start, because _sync asks for a weak
// pointer to it as early as initState.
std::shared_ptr<ui::StateBase> ConnectStatusLabel::createState() const {
  return std::make_shared<ConnectStatusLabelState>();
}

}  // namespace korvel::app
