/*
 * Draws the IPv6 card purely from its props. Two static rules turn the raw flags into what the
 * switch shows and whether it accepts a change, and build() passes their answers to the shared IP
 * family tile. The card never flips itself: a press goes out through onChanged, and the new
 * position arrives with the next props.
 */
#include "app/features/nopay/settings/server_settings/nopay_ipv6_card.h"

#include <optional>
#include <string>

#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/settings/server_settings/nopay_settings_icons.h"
#include "app/widgets/settings/ip_family/ip_family_section.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace nopay_kit;

// Shows what the running tunnel does, not what was asked for: with enabled and notInTunnel both
// true, the switch reads off.
bool NopayIpv6Card::shownOn(const NopayIpv6CardProps& p) {
  return p.known && p.available && p.enabled && !p.notInTunnel;
}

// Leaves applying out, since the tile receives that separately as busy.
bool NopayIpv6Card::changeable(const NopayIpv6CardProps& p) { return p.known && p.available && !p.locked; }

ui::WidgetPtr NopayIpv6Card::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  std::optional<std::string> hint;
  // While the state is unknown, available may be false merely by default, so the hint waits until
  // known is true.
  if (props.known && !props.available) hint = texts.tr("ip_family_ipv6_unavailable_hint");
  // A card that cannot be changed gives the tile an empty callback rather than one that ignores
  // the press.
  ui::WidgetList body = {
      ui::Row::create(
          {.children = {ui::Icon::create({.icon = nopay_settings_icons::network, .size = 20, .color = kText}),
                        ui::SizedBox::create({.width = 10}),
                        ui::Expanded::create({.child = ui::Text::create(
                                                  {.data = texts.tr("ip_family_title"),
                                                   .style = kitText(15, kText, ui::FontWeight::w700, 1.25)})})}}),
      ui::SizedBox::create({.height = 6}),
      ui::Text::create({.data = texts.tr("ip_family_description"),
                        .style = kitText(13, kMuted, ui::FontWeight::w400, 1.3)}),
      ui::SizedBox::create({.height = 12}),
      IpFamilyTile::create({.key = ui::ValueKey<std::string>::make(kTileKey),
                            .label = kFamily,
                            .value = shownOn(props),
                            .onChanged = changeable(props) ? props.onChanged : std::function<void(bool)>(),
                            .busy = props.applying,
                            .hint = std::move(hint)})};
  // Tests for presence, not for the value: applied holding false still adds the line, with the
  // "off" wording, and only an empty optional leaves it out.
  if (props.applied) {
    body.push_back(ui::SizedBox::create({.height = 8}));
    body.push_back(ui::Text::create({.key = ui::ValueKey<std::string>::make(kAppliedKey),
                                     .data = texts.tr(*props.applied ? "ip_family_applied_on" : "ip_family_applied_off",
                                                      {{"family", kFamily}}),
                                     .style = kitText(12, kGood, ui::FontWeight::w600)}));
  }
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(kKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = kFaint,
                                       .border = ui::Border::all(ui::BorderSide{.color = kCardBorder, .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(body)})});
}

}  // namespace korvel::app
