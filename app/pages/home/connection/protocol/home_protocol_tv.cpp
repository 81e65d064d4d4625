// The TV layout's protocol row and the full-screen protocol list it opens. The row shows the
// automatic choice while no preferred protocol is remembered, else the shown protocol; it is
// dimmed and inert while a switch runs or the tunnel is connecting or stopping. The page's
// answer is a pick (the rules of the protocol choice) or the automatic choice, which forgets
// the preferred protocol and switches, as the app's own choice, to the automatic protocol.

#include <memory>
#include <optional>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/tv_protocol/tv_protocol_page.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/home/protocol/protocol_labels.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// Upper bound of the row's width: a wider parent leaves the row centred, a narrower one makes it
// shrink.
constexpr double kRowMaxWidth = 420;

ui::TextStyle rowStyle(ui::Color color, double size, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{
      .color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

}  // namespace

ui::WidgetPtr HomePageState::_tvProtocolRow(ui::BuildContext&) {
  const std::optional<VPNProtocolType> shown = _shownProtocol();
  // Without a remembered preference the automatic text is used even though a shown protocol
  // exists. With a preference but nothing to show, the value is blank and the row keeps its title
  // and chevron.
  const std::string value = !MyVPN::state().preferredProtocol ? _text("tv_protocol_automatic")
                            : shown                   ? protocolShownName(*shown)
                                                      : std::string();
  // The same three conditions close the pill, so a change to one belongs in the other as well.
  const bool busy =
      _connectState == ConnectState::connecting || _connectState == ConnectState::disconnecting || _switch._switching;
  const std::string title = _text("vpn_protocol");
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetPtr titleText =
      ui::Text::create({.data = title, .style = rowStyle(KorvelPalette::caption, 16), .maxLines = 1});
  // The value sits in an Expanded, so a long name is cut with an ellipsis and doesn't push the
  // chevron out of the row.
  ui::WidgetPtr valueText = ui::Text::create({.data = value,
                                              .style = rowStyle(KorvelPalette::white, 16, ui::FontWeight::w600),
                                              .textAlign = ui::TextAlign::end,
                                              .maxLines = 1,
                                              .overflow = ui::TextOverflow::ellipsis});
  ui::WidgetPtr chevron =
      ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 22, .color = KorvelPalette::muted});
  ui::WidgetPtr row = ui::Container::create({
      .padding = ui::EdgeInsets::symmetric({.horizontal = 18, .vertical = 14}),
      .decoration =
          ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(14)},
      .child = ui::Row::create(
          {.children = {titleText, ui::SizedBox::create({.width = 12}), ui::Expanded::create({.child = valueText}),
                        ui::SizedBox::create({.width = 8}), chevron}}),
  });
  return ui::Align::create({
      .alignment = ui::Alignment::center,
      .child = ui::ConstrainedBox::create({
          .constraints = ui::BoxConstraints{.maxWidth = kRowMaxWidth},
          .child = ui::Opacity::create({
              .opacity = busy ? 0.45 : 1.0,
              .child = TvFocusable::create({
                  .key = ui::ValueKey<std::string>::make("home-tv-protocol-row"),
                  .onTap = busy ? std::function<void()>() : std::function<void()>([this, weak] {
                    // While busy, onTap is an empty function and this body isn't installed. The
                    // weak pointer is tested first because mounted() needs a living state; the
                    // opened task then takes its own strong reference.
                    if (weak.lock() && mounted()) _openTvProtocolPage().ignore();
                  }),
                  .borderRadius = 14,
                  .semanticLabel = title,
                  .child = row,
              }),
          }),
      }),
  });
}

// Opens the list, waits for an answer and applies it. State read before the wait may be out of
// date afterwards, so the steps that follow check mounted() and read the offer again.
async::Task<void> HomePageState::_openTvProtocolPage() {
  // Held in the coroutine frame, so the members stay valid if the page is removed while the list
  // is open.
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  const std::vector<VPNProtocolType> available = _availableProtocols();
  if (available.empty() || !mounted()) co_return;
  const VPNProtocolType shown = _shownProtocol().value_or(available.front());
  // The list receives a snapshot: the offered protocols, the shown one and the connection state
  // are those at the moment of opening.
  std::shared_ptr<ui::PageRoute> route = TvProtocolPage::route({
      .protocols = available,
      .current = shown,
      .automatic = !MyVPN::state().preferredProtocol.has_value(),
      .connected = _connectState == ConnectState::connect,
      .labelBuilder =
          [](ui::BuildContext&, VPNProtocolType protocol) {
            return protocolLabel(protocol, rowStyle(KorvelPalette::white, 17));
          },
  });
  const async::Future<std::optional<TvProtocolChoice>> asking =
      ui::Navigator::of(context()).pushFor<TvProtocolChoice>(route);
  const std::optional<TvProtocolChoice> choice = co_await asking;
  // No choice means the list was left without an answer; nothing is changed or reported then.
  if (!choice || !mounted()) co_return;
  // A choice with a protocol is a pick; one without stands for the automatic choice. Unlike the
  // pill, this path reports the setting even when the pick equals the held protocol.
  if (choice->protocol) {
    AppActionEvents::setting("protocol", std::string(backendName(*choice->protocol)));
    const async::Task<void> picking = _customerPicksProtocol(*choice->protocol);
    co_await picking;
    co_return;
  }
  AppActionEvents::setting("protocol", "auto");
  // The preference has to go before the switch. _syncSelectedProtocolWithService() ranks a
  // remembered preference above the automatic choice, so one left in place would pull the page
  // back to it, and the row would not show the automatic text.
  MyVPN::clearPreferredProtocol();
  // The offer is read afresh, because the list taken before the wait may no longer match the
  // selected service.
  const std::optional<VPNProtocolType> automatic = _automaticProtocol(_availableProtocols());
  if (!automatic) {
    // With nothing offered there is no switch to rebuild the page, so this empty update lets the
    // row show that the preference is gone.
    update([] {});
    co_return;
  }
  // customerChoice = false keeps _switchProtocol() from remembering the target as the preferred
  // protocol, which would undo the clearing above. The switch is also reported as "auto" rather
  // than "user".
  const async::Task<void> switching = _switchProtocol(*automatic, {.customerChoice = false});
  co_await switching;
}

}  // namespace korvel::app
