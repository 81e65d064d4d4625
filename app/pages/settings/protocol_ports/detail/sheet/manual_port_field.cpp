/*
 * Lays out the field for typing a port by hand and the line below it that tells how the port
 * fared. No check is made here: typing goes out through onChanged, and the caller returns the
 * outcome in `check` with the next build. statusLine turns that outcome into a tone and a text,
 * and the tone colours both the frame and the line, so the two always agree.
 */
#include "app/pages/settings/protocol_ports/detail/sheet/manual_port_field.h"

#include <utility>
#include <variant>

#include "app/pages/settings/protocol_ports/detail/sheet/port_edit_sheet.h"
#include "app/pages/settings/protocol_ports/detail/sheet/port_number_field.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/services/port_plans/texts/refusal_texts.h"
#include "app/widgets/protocol_ports/style/port_tones.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

struct Line {
  PortTone tone;
  std::string text;
};

// The messages take the port from the field's present text, not from the check's result. The
// caller therefore has to keep the two in step: if `check` still belonged to 8443 while the field
// read 844, the line would report the outcome for 844.
Line statusLine(const ManualPortFieldInput& in, const toolkit::l10n::Localizations& texts) {
  // A missing controller counts as an empty field.
  const std::string typed = in.controller ? in.controller->text() : std::string();
  // This has to come before the tests below, which dereference the optional. No outcome yet means
  // the neutral hint.
  if (!in.check) return {PortTone::neutral, texts.tr("ports_sheet_hint")};
  // A free port is reported with the name of in.conflictKind, while a taken one below names the
  // kind found in the check's result. The two can be different protocols.
  if (std::holds_alternative<PortFree>(*in.check)) {
    return {PortTone::success,
            texts.tr("ports_fix_manual_free", {{"port", typed}, {"name", std::string(displayName(in.conflictKind))}})};
  }
  // get_if returns null when the variant holds another alternative, so these tests do not throw
  // and can simply follow one another.
  if (const auto* taken = std::get_if<PortConflict>(&*in.check)) {
    return {PortTone::warning,
            texts.tr("ports_fix_manual_taken", {{"port", typed}, {"name", std::string(displayName(taken->kind))}})};
  }
  if (const auto* refused = std::get_if<PortRefused>(&*in.check)) {
    return {PortTone::error, refusalTitle(*refused, typed, texts)};
  }
  // Any outcome not handled above ends here, so an alternative added to the variant would show
  // this text until it gets a branch of its own.
  return {PortTone::warning, texts.tr("ports_st_same")};
}

}  // namespace

// Suggests a port near the other slot's: 443 gives 8443, and any other port the next number, so
// 1194 gives 1195.
std::string manualPortHint(const PortSlot& other) {
  if (other.port == 443) return "8443";
  return std::to_string(other.port + 1);
}

// The badge shows the protocol of conflictKind, while the hint and the transport label are taken
// from `other`.
ui::WidgetPtr manualPortField(const ManualPortFieldInput& input, const toolkit::l10n::Localizations& texts) {
  const Line line = statusLine(input, texts);
  // The frame uses this colour at 0.7 opacity and the status text at full strength.
  const ui::Color border = portToneColor(line.tone);
  return ui::Column::create({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
      .children = {
          ui::Container::create({
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 4})),
              .decoration = ui::BoxDecoration{.color = ui::Color(0x14FFFFFF),
                                              .border = ui::Border::all({.color = border.withOpacity(0.7), .width = 1.5}),
                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
              .child = ui::Row::create({.children = {
                                            ProtocolBadge::create({.kind = input.conflictKind, .size = 26}),
                                            ui::SizedBox::create({.width = 10}),
                                            ui::Expanded::create({.child = portNumberField(
                                                                      {.key = PortEditSheet::kManualFieldKey,
                                                                       .controller = input.controller,
                                                                       .hint = manualPortHint(input.other),
                                                                       .fontSize = 18,
                                                                       .onChanged = input.onChanged})}),
                                            ui::SizedBox::create({.width = 8}),
                                            ui::Text::create({.data = input.other.protoLabel(),
                                                              .style = portTextStyle(13, ui::FontWeight::w600,
                                                                                     ui::Color(0xFF8A97B3))}),
                                        }}),
          }),
          ui::SizedBox::create({.height = 6}),
          ui::Text::create({.key = ui::ValueKey<std::string>::make(PortEditSheet::kManualStatusKey),
                            .data = line.text,
                            .style = portTextStyle(12, ui::FontWeight::w500, border)}),
      },
  });
}

}  // namespace korvel::app
