#pragma once

// LocalizationRoot: the texts of the language in use for the whole app. It hands the tree
// the controller's current texts and builds again whenever the controller says the
// language or its texts changed; without a controller the tree sees no texts (every key
// shows as itself).
//
//   binding.attachRootWidget(LocalizationRoot::create({.controller = &l10n, .child = firstScreen}));

#include "platform/toolkit/l10n/localization_controller.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct LocalizationRootProps {
  toolkit::ui::KeyRef key;
  // Outlives the widget.
  toolkit::l10n::LocalizationController* controller = nullptr;
  toolkit::ui::WidgetPtr child;
};

class LocalizationRoot final
    : public toolkit::ui::PropsWidget<LocalizationRoot, toolkit::ui::StatefulWidget, LocalizationRootProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
