#pragma once

// The small views of the service history page: a text in the page's type, a group header, a
// full-page message and an icon line.
//
//   HistoryGroupHeader::create({.title = tr(group.titleKey), .count = 3, .color = group.color})
//   HistoryStateMessage::create({.icon = AppIcons::history, .title = t, .body = b})
//   HistoryLine::create({.icon = ui::Icons::info, .text = reason, .color = muted})

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr historyText(std::string value, double size, toolkit::ui::Color color,
                                   toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                   std::optional<int> maxLines = std::nullopt);

struct HistoryGroupHeaderProps {
  toolkit::ui::KeyRef key;
  std::string title;
  std::size_t count = 0;
  toolkit::ui::Color color;
};

// A dot in the group's colour, the title and the count in a small badge.
class HistoryGroupHeader final
    : public toolkit::ui::PropsWidget<HistoryGroupHeader, toolkit::ui::StatelessWidget, HistoryGroupHeaderProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct HistoryStateMessageProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  std::string body;
  // Both given: an outlined button with a refresh icon below.
  std::optional<std::string> buttonLabel;
  toolkit::ui::KeyRef buttonKey;
  std::function<void()> onPressed;
};

// A round badge with the icon, the title and the body, centred, and the button when given.
class HistoryStateMessage final
    : public toolkit::ui::PropsWidget<HistoryStateMessage, toolkit::ui::StatelessWidget, HistoryStateMessageProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct HistoryLineProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string text;
  toolkit::ui::Color color;
};

// The icon and the text in the line's colour.
class HistoryLine final : public toolkit::ui::PropsWidget<HistoryLine, toolkit::ui::StatelessWidget, HistoryLineProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
