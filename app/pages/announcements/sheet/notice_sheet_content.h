#pragma once

// The inside of the notice sheet (the item and its buttons) and its button; the sheet
// itself is notification_sheet.h. Apart for the sheet's own tests.

#include <string>

#include "app/pages/announcements/sheet/notification_sheet.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct AnnouncementSheetProps {
  toolkit::ui::KeyRef key;
  NoticeSheetRequest request;
  // The screen the sheet was shown over: what the buttons' actions get.
  NoticeScreen opener;
};

class AnnouncementSheet final
    : public toolkit::ui::PropsWidget<AnnouncementSheet, toolkit::ui::StatelessWidget, AnnouncementSheetProps> {
 public:
  static constexpr const char* kDateKey = "notice-sheet-date";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct NoticeActionButtonProps {
  toolkit::ui::KeyRef key;
  std::string label;
  bool primary = true;
  std::function<void()> onPressed;
};

// Full width, 48 high, the label on one line shrunk to fit: filled when primary, else
// outlined.
class NoticeActionButton final
    : public toolkit::ui::PropsWidget<NoticeActionButton, toolkit::ui::StatelessWidget, NoticeActionButtonProps> {
 public:
  static constexpr double kHeight = 48;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
