#pragma once

// The two buttons of the trouble-shooter page's notices and solution section.
//
// PrimaryAction: the app's primary text button (label in capitals), 420 x 52 with a 15-unit
// label, centred in its row; on a page narrower than 420 it takes the page's width.
// QuietAction: a low-emphasis text button in the TV focus ring: an icon in the secondary
// text colour and a semi-bold label in the body text colour.
//
//   PrimaryAction::create({.key = ValueKey<std::string>::make("autofix-retry"), .label = texts.tr("autofix_retry"), .onPressed = retry})
//   QuietAction::create({.icon = icons::chatBubble, .label = texts.tr("autofix_ask_zel"), .onPressed = askZel})

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct PrimaryActionProps {
  toolkit::ui::KeyRef key;
  std::string label;
  std::function<void()> onPressed;
};

class PrimaryAction final : public toolkit::ui::PropsWidget<PrimaryAction, toolkit::ui::StatelessWidget, PrimaryActionProps> {
 public:
  static constexpr double kWidth = 420;
  static constexpr double kHeight = 52;
  static constexpr double kLabelSize = 15;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct QuietActionProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string label;
  std::function<void()> onPressed;
};

class QuietAction final : public toolkit::ui::PropsWidget<QuietAction, toolkit::ui::StatelessWidget, QuietActionProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
