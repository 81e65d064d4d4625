#pragma once

// AlertDialog: the layout of a modal dialog (an optional icon, the title, the content and
// a row of actions at the end), centred, 280 to 560 wide, on a raised rounded surface.
// Showing it above a route and its barrier is the navigator's showDialog.
//
// For readers the surface is a node that scopes a route, named by the title (a header);
// the title, the content and each action are nodes of their own inside it.
//
//   AlertDialog::create({.title = Text::create({.data = tr("disconnect_title")}),
//                        .content = Text::create({.data = tr("disconnect_body")}),
//                        .actions = {TextButton::create({.onPressed = cancel, .child = ...}),
//                                    FilledButton::create({.onPressed = confirm, .child = ...})}})

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct AlertDialogProps {
  KeyRef key;
  WidgetPtr icon;
  WidgetPtr title;
  WidgetPtr content;
  WidgetList actions;
  std::optional<Color> backgroundColor;  // unset: surfaceContainerHigh
};

class AlertDialog final : public PropsWidget<AlertDialog, StatelessWidget, AlertDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
