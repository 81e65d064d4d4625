#include "app/pages/settings/protocol_ports/detail/sheet/port_sheet_status.h"

#include <string>
#include <utility>
#include <variant>

#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_rules.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_sheet.h"
#include "app/pages/settings/protocol_ports/views/port_fix_option.h"
#include "app/pages/settings/protocol_ports/views/port_notice.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/services/port_plans/texts/refusal_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

std::string name(ProtocolKind kind) { return std::string(displayName(kind)); }

ui::WidgetPtr notice(PortTone tone, ui::IconData icon, std::string title, std::optional<std::string> body) {
  return PortNotice::create({.key = key(PortEditSheet::kStatusKey),
                             .icon = icon,
                             .tone = tone,
                             .title = std::move(title),
                             .body = std::move(body)});
}

ui::WidgetPtr conflictPanel(const PortSheetStatusInput& in, const PortConflict& conflict,
                            const toolkit::l10n::Localizations& texts) {
  const PortSlot other = conflictingSlot(in.plan, conflict);
  const std::string otherName = name(conflict.kind);
  const std::optional<int> suggestion = conflictSuggestion(in.plan, in.kind, in.index, conflict);
  const ui::Color tone = portToneColor(PortTone::warning);

  const std::string headline =
      conflict.fallback ? texts.tr("ports_st_conflict", {{"port", in.typed}, {"proto", "UDP"}})
                        : texts.tr("ports_st_conflict", {{"port", other.portLabel()}, {"proto", other.protoLabel()}});
  std::string body;
  if (conflict.fallback) {
    body = texts.tr("ports_st_fallback_conflict");
  } else if (!conflict.swapPort && !conflict.movePort) {
    body = texts.tr("ports_st_locked_conflict", {{"name", otherName}});
  } else {
    body = texts.tr("ports_st_conflict_body", {{"name", otherName}});
  }

  ui::WidgetList children = {
      ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                       .children = {ui::Icon::create({.icon = AppIcons::warning, .size = 20, .color = tone}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = headline,
                                                               .style = portTextStyle(14, ui::FontWeight::w700, tone)})})}}),
      ui::SizedBox::create({.height = 10}),
      ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                       .children = {ProtocolBadge::create({.kind = conflict.kind, .size = 28}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = body,
                                                               .style = portTextStyle(13, ui::FontWeight::w400,
                                                                                      ui::Color(0xFFC9D3E8))})})}}),
  };

  const auto option = [&](const char* optionKey, ui::IconData icon, std::string title, std::string text,
                          bool selected, std::function<void()> onPressed) {
    children.push_back(ui::SizedBox::create({.height = 10}));
    children.push_back(PortFixOption::create({.key = key(optionKey),
                                              .icon = icon,
                                              .title = std::move(title),
                                              .body = std::move(text),
                                              .selected = selected,
                                              .onPressed = std::move(onPressed)}));
  };
  const auto choose = [onFix = in.onFix](ConflictFix fix) {
    return [onFix, fix] {
      if (onFix) onFix(fix);
    };
  };
  if (conflict.swapPort) {
    option("fix-swap", AppIcons::sync, texts.tr("ports_fix_swap"),
           texts.tr("ports_fix_swap_body", {{"name", otherName}, {"port", std::to_string(*conflict.swapPort)}}),
           in.fix == ConflictFix::swap, choose(ConflictFix::swap));
  }
  if (conflict.movePort) {
    option("fix-move", AppIcons::alternateRoute, texts.tr("ports_fix_move", {{"name", otherName}}),
           texts.tr("ports_fix_move_body", {{"port", std::to_string(*conflict.movePort)}}),
           in.fix == ConflictFix::moveOther, choose(ConflictFix::moveOther));
  }
  if (conflict.swapPort || conflict.movePort) {
    option("fix-manual", AppIcons::edit, texts.tr("ports_fix_manual", {{"name", otherName}}),
           texts.tr("ports_fix_manual_body"), in.fix == ConflictFix::manual, choose(ConflictFix::manual));
    if (in.fix == ConflictFix::manual && in.manualField) {
      children.push_back(ui::SizedBox::create({.height = 10}));
      children.push_back(in.manualField);
    }
  }
  if (suggestion) {
    option("fix-other", AppIcons::tune, texts.tr("ports_fix_other"),
           texts.tr("ports_fix_other_body", {{"port", std::to_string(*suggestion)}}), false,
           [onSetPort = in.onSetPort, port = *suggestion] {
             if (onSetPort) onSetPort(port);
           });
  }

  return ui::Container::create({
      .key = key(PortEditSheet::kStatusKey),
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
      .decoration = ui::BoxDecoration{.color = tone.withOpacity(0.08),
                                      .border = ui::Border::all({.color = tone.withOpacity(0.45), .width = 1}),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
      .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                   .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                   .children = std::move(children)}),
  });
}

}  // namespace

ui::WidgetPtr portSheetStatus(const PortSheetStatusInput& input, const toolkit::l10n::Localizations& texts) {
  if (!input.check) return nullptr;
  const PortCheck& check = *input.check;
  if (const auto* refused = std::get_if<PortRefused>(&check)) {
    return notice(PortTone::error, AppIcons::block, refusalTitle(*refused, input.typed, texts),
                  refusalBody(*refused, texts));
  }
  if (std::holds_alternative<PortFree>(check)) {
    return notice(PortTone::success, AppIcons::checkCircle, texts.tr("ports_st_free"), texts.tr("ports_st_free_body"));
  }
  if (std::holds_alternative<PortUnchanged>(check)) {
    return notice(PortTone::neutral, ui::Icons::info, texts.tr("ports_st_same"), std::nullopt);
  }
  return conflictPanel(input, std::get<PortConflict>(check), texts);
}

}  // namespace korvel::app
