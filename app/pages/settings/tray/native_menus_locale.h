#pragma once

// NativeMenusLocale: put around the whole app; shows its child unchanged. Whenever the
// app's language changes it relabels the native menus: the tray's menu is rebuilt in the
// new language (the tray is handed the new texts). Setting the same language again does
// nothing; new texts of the same language reach the tray without a relabel.
//
//   NativeMenusLocale::create({.child = app})

#include <memory>
#include <optional>

#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct NativeMenusLocaleProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class NativeMenusLocale final
    : public toolkit::ui::PropsWidget<NativeMenusLocale, toolkit::ui::StatefulWidget, NativeMenusLocaleProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  // The relabel step of the other native menus: there are none on this platform.
  static void relabelOtherNativeMenus() {}
};

}  // namespace korvel::app
