#pragma once

// The location-closed dialog (key "ru-closed-dialog"): the backend refused an order because
// the location cannot be bought from Russia; the dialog lists the locations that can, and
// lets the user take one, buy the closed one anyway, or leave. A rounded dialog at most 440
// wide that scrolls when taller than the screen, reported once as a shown notice (reason
// "location_not_open_from_russia", severity "warning", presentation "dialog"). Top to bottom:
// "ru_closed_title"; "ru_closed_text" with alternatives, else "ru_closed_text_none"; one row
// per alternative (key "ru-closed-alt-<package id>": its round flag, its label() in the
// screen's language and "location_ru_ok" under it, a chevron when it can be chosen);
// "ru_closed_anyway" (key "ru-closed-anyway") as a link-styled button with alternatives,
// else as the full-width primary button; "cancel" (key "ru-closed-cancel"). Tapping outside
// closes it with no choice. Rows that cannot be chosen show the same content and do not react.
//
//   std::optional<RuClosedChoice> choice = co_await showRuClosedDialog(context, answer, true);
//   if (choice && choice->acceptClosed) resend();

#include <optional>

#include "app/models/ru_closed_answer.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// Shows the dialog; none when it was cancelled or dismissed.
toolkit::async::Future<std::optional<RuClosedChoice>> showRuClosedDialog(toolkit::ui::BuildContext& context,
                                                                         RuClosedAnswer answer,
                                                                         bool alternativesSelectable = true);

struct RuClosedDialogProps {
  toolkit::ui::KeyRef key;
  RuClosedAnswer answer;
  bool alternativesSelectable = true;
};

class RuClosedDialog final
    : public toolkit::ui::PropsWidget<RuClosedDialog, toolkit::ui::StatelessWidget, RuClosedDialogProps> {
 public:
  static constexpr const char* kKey = "ru-closed-dialog";
  static constexpr const char* kAnywayKey = "ru-closed-anyway";
  static constexpr const char* kCancelKey = "ru-closed-cancel";
  static constexpr const char* kAlternativeKeyPrefix = "ru-closed-alt-";
  static constexpr double kMaxWidth = 440;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
