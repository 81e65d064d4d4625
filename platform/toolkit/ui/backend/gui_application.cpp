#include "platform/toolkit/ui/backend/gui_application.h"

#include <QGuiApplication>

#include <cstdlib>

namespace korvel::toolkit::ui {

bool ensureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return false;
  // Without a platform asked for, no display is assumed: offscreen always works.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "korvel_headless";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // never destroyed, see the header
  return true;
}

}  // namespace korvel::toolkit::ui
