#include "app/widgets/protocol_ports/protocol_ports_entry_tile.h"

#include <optional>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class ProtocolPortsEntryTileState final : public ui::State<ProtocolPortsEntryTile> {
 public:
  void initState() override { load().ignore(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList rows;
    rows.push_back(ui::Text::create({.data = texts.tr("protocol_ports_title"),
                                     .style = ui::TextStyle{.color = KorvelPalette::white,
                                                            .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                            .fontSize = 14,
                                                            .fontWeight = ui::FontWeight::w600}}));
    if (_protocols && !_protocols->empty()) {
      rows.push_back(ui::Text::create({.data = *_protocols,
                                       .style = ui::TextStyle{.color = KorvelPalette::muted,
                                                              .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                              .fontSize = 12}}));
    }
    return ui::Container::create(
        {.key = widget().props.key ? widget().props.key : ui::ValueKey<std::string>::make(ProtocolPortsEntryTile::kKey),
         .padding = ui::EdgeInsets::all(14),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(12)},
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(rows)})});
  }

 private:
  toolkit::async::Task<void> load() {
    const ProtocolPortsEntryTileProps& props = widget().props;
    if (!props.read || !props.service || props.service->id().empty()) co_return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    toolkit::async::Task<DataOrFailure<ProtocolPortsState>> reading = props.read(props.service->id());
    const DataOrFailure<ProtocolPortsState> ports = co_await reading;
    std::shared_ptr<ui::StateBase> alive = weak.lock();
    if (!alive || !alive->mounted() || !ports.isSuccess()) co_return;
    std::string names;
    for (const ProtocolPortsEntry& entry : ports.data()->protocols) {
      if (entry.protocol.empty()) continue;
      names += (names.empty() ? "" : " · ") + entry.protocol;
    }
    setState([this, names] { _protocols = names; });
  }

  std::optional<std::string> _protocols;
};

}  // namespace

std::shared_ptr<ui::StateBase> ProtocolPortsEntryTile::createState() const {
  return std::make_shared<ProtocolPortsEntryTileState>();
}

}  // namespace korvel::app
