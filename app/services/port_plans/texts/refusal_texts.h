#pragma once

// The title and body of a refused port on the port edit sheet.
//
//   if (const auto* refused = std::get_if<PortRefused>(&result)) {
//     title = refusalTitle(*refused, typed, texts);   // "Port 444 is used by openconnect"
//     body = refusalBody(*refused, texts);
//   }

#include <string>
#include <string_view>

#include "app/services/port_plans/model/port_check.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// "ports_refuse_service" with port (the typed text) and service when a service holds the
// port; otherwise "ports_refuse_range", "ports_refuse_ssh", "ports_refuse_dns" or
// "ports_refuse_system" by the reason.
std::string refusalTitle(const PortRefused& refused, std::string_view typed, const toolkit::l10n::Localizations& texts);

// The title's key followed by "_body" ("ports_refuse_service_body" when a service holds the
// port).
std::string refusalBody(const PortRefused& refused, const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
