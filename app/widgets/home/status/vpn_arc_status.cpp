/*
 * Turns the connection phase into one line of text and draws it along the ring, together with a
 * dot that moves while the phase is busy. build gets the text from textOf and hands it to an
 * ArtLoop, whose builder makes a new ArcPainter for the loop's current value. The same text
 * becomes the label of a live region, so what is read out and what is drawn cannot differ.
 */
#include "app/widgets/home/status/vpn_arc_status.h"

#include "app/widgets/home/animation/art_loop.h"
#include "app/widgets/home/ring_art/arc_painter.h"
#include "app/widgets/home/status/status_widgets.h"
#include "app/widgets/upper_case.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::string VpnArcStatus::textOf(const VpnArcStatusProps& p, const toolkit::l10n::Localizations& texts) {
  std::string text;
  switch (p.phase) {
    case ConnectLabelPhase::on:
      text = texts.tr("vpn_status_protected");
      // An empty country counts as a missing one, so no separator is left hanging at the end.
      if (p.country && !p.country->empty()) text += " · " + *p.country;
      break;
    case ConnectLabelPhase::off: text = texts.tr("vpn_status_not_protected"); break;
    default: text = texts.tr(statusBusyTextKey(p.phase)); break;
  }
  const std::string& language = texts.languageCode();
  // The case changes after the country is joined on, so "Germany" is drawn as "GERMANY" too.
  return statusKeepsCase(language) ? text : upperCased(text, language);
}

ui::WidgetPtr VpnArcStatus::build(ui::BuildContext& context) const {
  const VpnArcStatusProps& p = props;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const std::string text = VpnArcStatus::textOf(p, texts);
  const bool busy = isBusyPhase(p.phase);
  const bool flat = statusKeepsCase(texts.languageCode());
  const double size = p.size;
  const ui::Color colour = statusPhaseColour(p.phase);
  // The dot runs with the loop while busy and stands at twelve o'clock otherwise.
  ui::WidgetPtr ring = ArtLoop::create(
      {.period = VpnArcStatus::kLoop,
       .running = busy,
       .builder = [text, colour, size, busy, flat](ui::BuildContext&, double t) {
         // With a size of 300 the third argument is (300 - 64) * 0.9457 / 2, about 111.6, and the
         // last is 1; both follow the size.
         return ui::CustomPaint::create({.painter = std::make_shared<const ArcPainter>(
                                             text, colour, (size - 64) * 0.9457 / 2, busy ? t : 0.0, flat, size / 300)});
       }});
  return ui::IgnorePointer::create(
      {.child = ui::Semantics::create(
           {.container = true,
            .label = text,
            .liveRegion = true,
            .child = ui::ExcludeSemantics::create({.child = ui::SizedBox::square(p.size, std::move(ring))})})});
}

}  // namespace korvel::app
