#pragma once

// The detail page's header (the protocol's badge, its name and its description) and the
// note on the configuration files of the protocols that have them.
//
//   ui::WidgetPtr head = detailHeader(ProtocolKind::wireguard, texts);
//   if (hasFilesNote(kind)) children.push_back(filesCard(texts));

#include "app/services/port_plans/model/protocol_kind.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr detailHeader(ProtocolKind kind, const toolkit::l10n::Localizations& texts);

// The kinds whose configuration files carry the ports: WireGuard, OpenVPN, Shadowsocks and
// Korvel.
bool hasFilesNote(ProtocolKind kind);
toolkit::ui::WidgetPtr filesCard(const toolkit::l10n::Localizations& texts);

}  // namespace korvel::app
