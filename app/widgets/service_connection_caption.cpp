/*
 * Chooses one caption line for a service and shows it as a single text widget. serviceCaption
 * makes the whole decision with early returns, so the order of its checks is the priority: not
 * free, blocked, no limits, limits. build passes it the localizations of the context and moves the
 * result into the widget.
 */
#include "app/widgets/service_connection_caption.h"

#include "app/models/free_tier/free_vpn_error.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/texts.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace l10n = toolkit::l10n;

ServiceCaption serviceCaption(const ActiveService& service, const std::optional<FreeVpnCapabilities>& capabilities,
                              const l10n::Localizations& texts) {
  if (!service.isFree()) {
    // Trimmed first, so an address made of blanks also falls back to the "no_service_data" text.
    const std::string ipv4(text::trim(service.ipv4()));
    return {ipv4.empty() ? texts.tr("no_service_data") : ipv4, KorvelPalette::dimCaption, std::nullopt};
  }
  if (capabilities && !capabilities->ready()) {
    if (capabilities->blockedReason == "free_period_expired") {
      return {texts.tr("free_home_ended_short"), KorvelPalette::warning, "free-caption-ended"};
    }
    return {FreeVpnError::describeBlocked(*capabilities, texts), KorvelPalette::warning, "free-caption-paused"};
  }
  // Points into the caller's capabilities, so it must not outlive this call.
  const FreeVpnLimits* limits = capabilities && capabilities->limits ? &*capabilities->limits : nullptr;
  if (limits == nullptr) return {texts.tr("free_home_caption_plain"), KorvelPalette::caption, std::nullopt};
  // The client count is passed twice: as a number to pick the plural form, and as text to fill in
  // {clients}.
  std::string text = texts.plural("free_home_caption", static_cast<double>(limits->maxClients),
                                  {{"rate", std::to_string(limits->rateMbps)},
                                   {"clients", std::to_string(limits->maxClients)}});
  // With 5 days left of a 30 day period, " · " and the text for left 5, total 30 are appended.
  if (!limits->freeUnlockedByPaid && limits->freeDaysLeft) {
    text += " \u00B7 ";
    text += texts.tr("free_period_days_left", {{"left", std::to_string(*limits->freeDaysLeft)},
                                               {"total", std::to_string(limits->periodDays)}});
  }
  return {std::move(text), KorvelPalette::caption, std::nullopt};
}

ui::WidgetPtr ServiceConnectionCaption::build(ui::BuildContext& context) const {
  if (!props.service) return ui::SizedBox::shrink();
  ServiceCaption caption = serviceCaption(*props.service, props.capabilities, ui::Localizations::of(context));
  return BodySimpleText::create({
      .key = caption.key ? ui::ValueKey<std::string>::make(*caption.key) : nullptr,
      .text = std::move(caption.text),
      .color = caption.color,
      .fontSize = 14,
  });
}

}  // namespace korvel::app
