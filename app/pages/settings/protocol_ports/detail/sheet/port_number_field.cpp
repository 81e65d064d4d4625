#include "app/pages/settings/protocol_ports/detail/sheet/port_number_field.h"

#include <utility>

#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/services/text_input_formatter.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr portNumberField(PortNumberFieldInput input) {
  return ui::TextField::create({
      .key = ui::ValueKey<std::string>::make(std::move(input.key)),
      .controller = std::move(input.controller),
      .decoration = {.hintText = std::move(input.hint),
                     .border = ui::InputBorderKind::none,
                     .contentPadding = ui::EdgeInsets::symmetric({.horizontal = 0, .vertical = 8}),
                     .hideCounter = true},
      .style = portTextStyle(input.fontSize, ui::FontWeight::w700),
      .autocorrect = false,
      .enableSuggestions = false,
      .keyboardType = ui::TextInputType::number,
      .inputFormatters = {ui::FilteringTextInputFormatter::digitsOnly(),
                          std::make_shared<ui::LengthLimitingTextInputFormatter>(kPortFieldMaxDigits)},
      .onChanged = std::move(input.onChanged),
  });
}

}  // namespace korvel::app
