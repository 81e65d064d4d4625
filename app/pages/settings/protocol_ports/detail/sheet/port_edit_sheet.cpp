#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_sheet.h"

#include <any>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/pages/settings/protocol_ports/detail/sheet/manual_port_field.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_rules.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_number_field.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_sheet_status.h"
#include "app/pages/settings/protocol_ports/views/port_chip.h"
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_size.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

constexpr ui::Color kMuted{0xFF8A97B3};

PortTone boxTone(const std::optional<PortCheck>& check) {
  if (!check) return PortTone::neutral;
  if (std::holds_alternative<PortFree>(*check)) return PortTone::success;
  if (std::holds_alternative<PortConflict>(*check)) return PortTone::warning;
  if (std::holds_alternative<PortRefused>(*check)) return PortTone::error;
  return PortTone::neutral;
}

class PortEditSheetState final : public ui::State<PortEditSheet> {
 public:
  void initState() override {
    const PortSlot slot = current();
    ctrl = std::make_shared<ui::TextEditingController>(slot.port >= 1 ? std::to_string(slot.port) : std::string());
    manualCtrl = std::make_shared<ui::TextEditingController>();
  }

  void dispose() override {
    ctrl->dispose();
    manualCtrl->dispose();
    ui::State<PortEditSheet>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const PortEditSheetProps& props = widget().props;
    const PortSlot slot = current();
    const std::optional<PortCheck> result = check();
    const std::optional<int> typed = portFieldNumber(ctrl->text());

    const std::string title = props.kind == ProtocolKind::draxo
                                  ? texts.tr("ports_sheet_draxo_title")
                                  : texts.tr("ports_sheet_title", {{"name", std::string(displayName(props.kind))}});

    ui::WidgetList chips;
    for (int port : popularPorts(props.kind, slot)) {
      chips.push_back(PortChip::create({.key = key(PortEditSheet::kChipKeyPrefix + std::to_string(port)),
                                        .label = std::to_string(port),
                                        .selected = typed == port,
                                        .onPressed = [this, port] { setPort(port); }}));
    }

    ui::WidgetPtr manualField;
    if (const auto* conflict = result ? std::get_if<PortConflict>(&*result) : nullptr;
        conflict && fix == ConflictFix::manual) {
      manualField = manualPortField({.controller = manualCtrl,
                                     .conflictKind = conflict->kind,
                                     .other = conflictingSlot(props.plan, *conflict),
                                     .check = manualCheck(*conflict),
                                     .onChanged = [this](const std::string&) { setState(); }},
                                    texts);
    }
    ui::WidgetPtr status = portSheetStatus({.check = result,
                                            .plan = props.plan,
                                            .kind = props.kind,
                                            .index = props.index,
                                            .typed = ctrl->text(),
                                            .fix = fix,
                                            .onFix = [this](ConflictFix chosen) { setState([&] { fix = chosen; }); },
                                            .onSetPort = [this](int port) { setPort(port); },
                                            .manualField = manualField},
                                           texts);

    const ui::Color box = portToneColor(boxTone(result));
    ui::WidgetList children = {
        ui::Center::create({.child = ui::Container::create({
            .decoration = ui::BoxDecoration{.color = kMuted.withOpacity(0.5),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(2))},
            .width = 36,
            .height = 4,
            .margin = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 10})),
        })}),
        ui::Row::create({.children = {ProtocolBadge::create({.kind = props.kind, .size = 36}),
                                      ui::SizedBox::create({.width = 12}),
                                      ui::Expanded::create({.child = ui::Text::create(
                                                                {.data = title, .style = portTextStyle(18, ui::FontWeight::w700)})})}}),
        ui::SizedBox::create({.height = 16}),
        ui::Container::create({
            .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 4})),
            .decoration = ui::BoxDecoration{.color = ui::Color(0x14FFFFFF),
                                            .border = ui::Border::all({.color = box.withOpacity(0.8), .width = 1.5}),
                                            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
            .child = ui::Row::create({.children = {ui::Expanded::create({.child = portNumberField(
                                                                             {.key = PortEditSheet::kPortFieldKey,
                                                                              .controller = ctrl,
                                                                              .hint = "8443",
                                                                              .onChanged =
                                                                                  [this](const std::string&) {
                                                                                    setState([&] { fix.reset(); });
                                                                                  }})}),
                                                   ui::SizedBox::create({.width = 8}),
                                                   ui::Text::create({.data = slot.protoLabel(),
                                                                     .style = portTextStyle(14, ui::FontWeight::w600, kMuted)})}}),
        }),
        ui::SizedBox::create({.height = 8}),
        ui::Text::create({.data = texts.tr("ports_sheet_hint"), .style = portTextStyle(12, ui::FontWeight::w400, kMuted)}),
        ui::SizedBox::create({.height = 16}),
        ui::Text::create({.data = texts.tr("ports_sheet_popular"), .style = portTextStyle(13, ui::FontWeight::w600, kMuted)}),
        ui::SizedBox::create({.height = 8}),
        ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}),
        ui::SizedBox::create({.height = 16}),
        ui::AnimatedSize::create({.alignment = ui::Alignment::topCenter,
                                  .duration = 180ms,
                                  .child = status ? status : ui::SizedBox::create({.width = 0, .height = 0})}),
        ui::SizedBox::create({.height = 20}),
        PortPrimaryButton::create({.key = key(PortEditSheet::kDoneKey),
                                   .label = texts.tr("ports_done"),
                                   .onPressed = canSave() ? std::function<void()>([this] { done(); })
                                                          : std::function<void()>()}),
        ui::SizedBox::create({.height = 16}),
    };

    const ui::MediaQueryData& media = ui::MediaQuery::of(context);
    return ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = media.viewInsets.bottom})),
        .child = ui::ConstrainedBox::create({
            .constraints = ui::BoxConstraints{.maxHeight = media.size.height * PortEditSheet::kMaxHeightFraction},
            .child = ui::SingleChildScrollView::create({
                .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(20, 0, 20, 0)),
                .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                             .children = std::move(children)}),
            }),
        }),
    });
  }

 private:
  // The kind's entry in the sheet's plan.
  std::optional<ProtocolPorts> p() const { return widget().props.plan.of(widget().props.kind); }

  // The slot being edited, or the new slot for an index past the current slots.
  PortSlot current() const {
    const std::optional<ProtocolPorts> entry = p();
    return entry ? entry->slotOrNew(widget().props.index) : PortSlot::newSlot();
  }

  std::optional<PortCheck> check() const {
    const std::optional<int> port = portFieldNumber(ctrl->text());
    if (!port) return std::nullopt;
    return widget().props.plan.check(widget().props.kind, widget().props.index, *port);
  }

  std::optional<int> manual() const { return portFieldNumber(manualCtrl->text()); }

  std::optional<PortCheck> manualCheck(const PortConflict& conflict) const {
    const std::optional<int> manualPort = manual();
    const std::optional<int> port = portFieldNumber(ctrl->text());
    if (!manualPort || !port) return std::nullopt;
    return widget().props.plan.checkManual(widget().props.kind, widget().props.index, *port, conflict, *manualPort);
  }

  bool canSave() const {
    const std::optional<PortCheck> result = check();
    std::optional<PortCheck> manualResult;
    if (const auto* conflict = result ? std::get_if<PortConflict>(&*result) : nullptr) manualResult = manualCheck(*conflict);
    return canSavePortEdit(result, fix, manualResult);
  }

  void setPort(int port) {
    setState([&] {
      ctrl->setText(std::to_string(port));
      fix.reset();
    });
  }

  void done() {
    if (!canSave()) return;
    const PortEditSheetProps& props = widget().props;
    const int port = *portFieldNumber(ctrl->text());
    PortPlan next = props.plan.apply(props.kind, props.index, port, fix, manual());
    ui::Navigator::of(context()).pop(std::any(std::move(next)));
  }

  std::shared_ptr<ui::TextEditingController> ctrl;
  std::shared_ptr<ui::TextEditingController> manualCtrl;
  std::optional<ConflictFix> fix;
};

}  // namespace

std::shared_ptr<ui::StateBase> PortEditSheet::createState() const { return std::make_shared<PortEditSheetState>(); }

toolkit::async::Future<std::optional<PortPlan>> PortEditSheet::show(ui::BuildContext& context, PortPlan plan,
                                                                   ProtocolKind kind, std::size_t index) {
  ui::WidgetPtr sheet = PortEditSheet::create({.plan = std::move(plan), .kind = kind, .index = index});
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [sheet](ui::BuildContext&) { return sheet; },
                .isScrollControlled = true,
                .backgroundColor = KorvelPalette::darkSurface});
  return closed.then([](const std::any& answer) { return ui::routeResultAs<PortPlan>(answer); });
}

}  // namespace korvel::app
