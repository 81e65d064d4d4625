#pragma once

// NopayToggleCard: the frame the test drive's on/off setting cards share. An icon tile, the
// title (with an optional badge beside it), the text under it and, at the end of the row,
// the switch; while a change is applied, an "applying" line under the text and a spinner in
// place of the switch. The card is tinted green while the value is on. The switch is disabled
// while `locked` or without a handler.
//
//   NopayToggleCard::create({.keys = {.card = "nopay-local-direct", ...}, .icon = kRoute,
//                            .title = t, .text = s, .value = on, .onChanged = flip})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The element keys of one card's parts; an empty name leaves that part without a key.
struct NopayToggleCardKeys {
  std::string card;
  std::string title;
  std::string applying;
  std::string spinner;
  std::string toggle;
};

struct NopayToggleCardProps {
  toolkit::ui::KeyRef key;
  NopayToggleCardKeys keys;
  toolkit::ui::IconData icon;
  std::string title;
  std::optional<std::string> badge;
  std::string text;
  // The "applying" line's text.
  std::string applyingText;
  bool value = false;
  bool locked = false;
  bool applying = false;
  std::function<void(bool)> onChanged;
};

class NopayToggleCard final
    : public toolkit::ui::PropsWidget<NopayToggleCard, toolkit::ui::StatelessWidget, NopayToggleCardProps> {
 public:
  static constexpr double kRadius = 16;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
