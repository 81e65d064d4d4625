#include "app/widgets/protocol_ports/protocol_ports_entry_tile.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/protocol_ports/protocol_ports_route.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

std::string ProtocolPortsEntryTile::locationLabel(const ActiveService& service) {
  if (service.ipv4().empty()) return service.location();
  return service.location() + " · " + service.ipv4();
}

namespace {

class ProtocolPortsEntryTileState final : public ui::State<ProtocolPortsEntryTile> {
 public:
  void initState() override { _load(self()).ignore(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList lines{
        ui::Text::create({.data = texts.tr("ports_title"), .style = portTextStyle(15, ui::FontWeight::w600)}),
        ui::Text::create({.data = texts.tr("ports_entry_sub"),
                          .style = portTextStyle(12.5, ui::FontWeight::w400, KorvelPalette::muted)})};
    if (ui::WidgetPtr summary = summaryLine(texts)) {
      lines.push_back(ui::SizedBox::create({.height = 6}));
      lines.push_back(std::move(summary));
    }
    const bool rtl = ui::Directionality::maybeOf(context) == ui::TextDirection::rtl;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return TvFocusRing::create(
        {.key = widget().props.key ? ui::KeyRef() : ui::ValueKey<std::string>::make(ProtocolPortsEntryTile::kKey),
         .borderRadius = 12,
         .child = ui::TextButton::create(
             {.onPressed =
                  [weak] {
                    if (auto self = mountedSelf(weak)) _open(self).ignore();
                  },
              .style = {.backgroundColor = KorvelPalette::darkSurface,
                        .foregroundColor = KorvelPalette::white,
                        .cornerRadius = 12,
                        .padding = ui::EdgeInsets::all(14)},
              .child = ui::Row::create(
                  {.children = {ui::Icon::create({.icon = AppIcons::hub, .size = 22, .color = KorvelPalette::caption}),
                                ui::SizedBox::create({.width = 14}),
                                ui::Expanded::create(
                                    {.child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                  .children = std::move(lines)})}),
                                ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                                                  .size = 22,
                                                  .color = KorvelPalette::muted})}})})});
  }

 private:
  using Self = std::shared_ptr<ProtocolPortsEntryTileState>;
  Self self() { return std::static_pointer_cast<ProtocolPortsEntryTileState>(shared_from_this()); }
  static Self mountedSelf(const std::weak_ptr<ui::StateBase>& weak) {
    auto state = std::static_pointer_cast<ProtocolPortsEntryTileState>(weak.lock());
    return state && state->mounted() ? state : nullptr;
  }

  ui::WidgetPtr summaryLine(const toolkit::l10n::Localizations& texts) const {
    if (!_portsState) return nullptr;
    const int custom =
        static_cast<int>(std::count_if(_portsState->plan.protocols.begin(), _portsState->plan.protocols.end(),
                                       [](const ProtocolPorts& e) { return e.offered && e.isCustom(); }));
    ui::IconData icon = ui::Icons::check;
    PortTone tone = PortTone::success;
    std::string text;
    if (_portsState->applying) {
      icon = AppIcons::sync;
      tone = PortTone::warning;
      text = texts.tr("ports_entry_applying");
    } else if (custom > 0) {
      icon = AppIcons::tune;
      tone = PortTone::accent;
      text = texts.tr("ports_entry_custom", {{"n", std::to_string(custom)}});
    } else {
      text = texts.tr("ports_entry_default");
    }
    const ui::Color color = portToneColor(tone);
    return ui::Row::create(
        {.key = ui::ValueKey<std::string>::make(ProtocolPortsEntryTile::kSummaryKey),
         .children = {
             ui::Icon::create({.icon = icon, .size = 14, .color = color}), ui::SizedBox::create({.width = 6}),
             ui::Expanded::create({.child = ui::Text::create(
                                       {.data = text, .style = portTextStyle(12.5, ui::FontWeight::w600, color)})})}});
  }

  static async::Task<> _load(Self self) {
    const ProtocolPortsEntryTileProps props = self->widget().props;
    if (!props.fetchPorts || !props.service || props.service->id().empty()) co_return;
    const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
    self.reset();
    async::Task<DataOrFailure<ProtocolPortsState>> reading = props.fetchPorts(props.service->id());
    const DataOrFailure<ProtocolPortsState> read = co_await reading;
    self = mountedSelf(weak);
    if (!self || !read.isSuccess() || !read.data()) co_return;
    const ProtocolPortsState state = *read.data();
    self->setState([&] { self->_portsState = state; });
  }

  static async::Task<> _open(Self self) {
    const ProtocolPortsEntryTileProps props = self->widget().props;
    if (!props.service || props.service->id().empty()) co_return;
    const std::weak_ptr<ui::StateBase> weak = self->weak_from_this();
    async::Future<std::any> closed =
        AppRoutes::push(self->context(), app_route::protocolPorts,
                        ProtocolPortsRoute{.serviceId = props.service->id(),
                                           .locationLabel = ProtocolPortsEntryTile::locationLabel(*props.service),
                                           .fetchPorts = props.fetchPorts});
    self.reset();
    co_await closed;
    if (Self shown = mountedSelf(weak)) _load(shown).ignore();
  }

  std::optional<ProtocolPortsState> _portsState;
};

}  // namespace

std::shared_ptr<ui::StateBase> ProtocolPortsEntryTile::createState() const {
  return std::make_shared<ProtocolPortsEntryTileState>();
}

}  // namespace korvel::app
