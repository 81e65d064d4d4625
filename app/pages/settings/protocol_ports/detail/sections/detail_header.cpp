/*
 * Builds the top of a protocol's detail page and the card that notes its configuration files. The
 * functions hold no state: each widget tree comes from the arguments and the localized texts
 * alone. filesCard takes no kind and checks nothing, so the caller has to ask hasFilesNote before
 * adding it.
 */
#include "app/pages/settings/protocol_ports/detail/sections/detail_header.h"

#include <string>

#include "app/pages/settings/protocol_ports/views/port_card.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// The description's text key is put together at run time from "ports_desc_" and
// protocolKindKey(kind), so a search for a whole key finds no use here. Renaming a kind's key or
// adding a kind needs a matching text entry. The name comes from displayName and not from the
// localizations.
ui::WidgetPtr detailHeader(ProtocolKind kind, const toolkit::l10n::Localizations& texts) {
  // Expanded gives the text column the width left beside the badge and the gap, so a long
  // description wraps there instead of running past the row.
  return ui::Row::create({.children = {
                              ProtocolBadge::create({.kind = kind, .size = 48}),
                              ui::SizedBox::create({.width = 14}),
                              ui::Expanded::create({.child = ui::Column::create({
                                  .mainAxisSize = ui::MainAxisSize::min,
                                  .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                  .children = {ui::Text::create({.data = std::string(displayName(kind)),
                                                                 .style = portTextStyle(20, ui::FontWeight::w700)}),
                                               ui::SizedBox::create({.height = 4}),
                                               ui::Text::create({.data = texts.tr("ports_desc_" + std::string(protocolKindKey(kind))),
                                                                 .style = portTextStyle(13, ui::FontWeight::w400,
                                                                                        ui::Color(0xFF8A97B3))})},
                              })}),
                          }});
}

// A kind that is not listed gets false, so a new ProtocolKind shows no files note until it is
// added here.
bool hasFilesNote(ProtocolKind kind) {
  return kind == ProtocolKind::wireguard || kind == ProtocolKind::openvpn || kind == ProtocolKind::shadowsocks ||
         kind == ProtocolKind::korvel;
}

ui::WidgetPtr filesCard(const toolkit::l10n::Localizations& texts) {
  return PortCard::create({.key = ui::ValueKey<std::string>::make("files-note"),
                           .icon = AppIcons::folder,
                           .title = texts.tr("ports_files_title"),
                           .content = ui::Text::create({.data = texts.tr("ports_files_body"),
                                                        .style = portTextStyle(13, ui::FontWeight::w400,
                                                                               ui::Color(0xFFC9D3E8))})});
}

}  // namespace korvel::app
