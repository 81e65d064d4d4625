/*
 * Both methods reach one function-local static pointer through a reference, so install() replaces
 * what controller() returns; nothing here owns or deletes the controller.
 */
#include "app/localization/language_facility.h"

namespace korvel::app {

namespace {

toolkit::l10n::LocalizationController*& installed() {
  static toolkit::l10n::LocalizationController* controller = nullptr;
  return controller;
}

}  // namespace

void LanguageFacility::install(toolkit::l10n::LocalizationController* controller) { installed() = controller; }

toolkit::l10n::LocalizationController* LanguageFacility::controller() { return installed(); }

}  // namespace korvel::app
