/*
 * Picks one text key per refusal, with a service taking precedence over the reason, and derives
 * both title and body from it so that the two match.
 */
#include "app/services/port_plans/texts/refusal_texts.h"

namespace korvel::app {

namespace {

std::string titleKey(const PortRefused& refused) {
  if (refused.service) return "ports_refuse_service";
  switch (refused.reason) {
    case PortRefusal::outOfRange:
      return "ports_refuse_range";
    case PortRefusal::ssh:
      return "ports_refuse_ssh";
    case PortRefusal::dns:
      return "ports_refuse_dns";
    case PortRefusal::system:
      // Leaves the switch for the shared return below, which also catches a reason outside the
      // listed ones.
      break;
  }
  return "ports_refuse_system";
}

}  // namespace

std::string refusalTitle(const PortRefused& refused, std::string_view typed, const toolkit::l10n::Localizations& texts) {
  if (refused.service) return texts.tr("ports_refuse_service", {{"port", std::string(typed)}, {"service", *refused.service}});
  return texts.tr(titleKey(refused));
}

std::string refusalBody(const PortRefused& refused, const toolkit::l10n::Localizations& texts) {
  return texts.tr(titleKey(refused) + "_body");
}

}  // namespace korvel::app
