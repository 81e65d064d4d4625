#pragma once

// NoticeCard: the trouble-shooter page's notice (offline, stuck tunnel, no fix, failure,
// done): a dark card with a border tinted by `color` and its content centred: a tinted disc
// with `icon` that scales in from 70 % when first shown, the bold title, the body text, the
// optional subject box (an icon and a text, such as the fix that was applied) and the
// actions one under another.
//
//   NoticeCard::create({.key = ValueKey<std::string>::make("autofix-done"), .icon = icons::checkCircle, .color = kSuccess,
//                       .title = texts.tr("autofix_done_title"), .text = texts.tr("autofix_done_text"),
//                       .subject = NoticeSubject{kindIcon(kind), kindTitle(texts, solution, placeName)},
//                       .actions = {PrimaryAction::create({...})}})

#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::autofix_page {

struct NoticeSubject {
  toolkit::ui::IconData icon;
  std::string text;
};

struct NoticeCardProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  // One of the page's colour roles.
  toolkit::ui::Color color;
  std::string title;
  std::string text;
  std::optional<NoticeSubject> subject;
  toolkit::ui::WidgetList actions;
};

class NoticeCard final : public toolkit::ui::PropsWidget<NoticeCard, toolkit::ui::StatelessWidget, NoticeCardProps> {
 public:
  // The icon's scale-in: from 70 % to full size, overshooting a little.
  static constexpr double kIconStartScale = 0.7;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::autofix_page
