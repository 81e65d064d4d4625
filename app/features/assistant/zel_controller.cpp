#include "app/features/assistant/zel_controller.h"

#include <utility>

#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/trim.h"

namespace korvel::app {

ZelController& ZelController::instance() {
  static auto* controller = new ZelController();
  return *controller;
}

void ZelController::openWithDraft(std::string draft) {
  if (text::trimUnicodeSpace(draft).empty()) return;
  AppActionEvents::send("zel_opened", {{"via", "draft"}});
  _draft = std::move(draft);
  _open = true;
  notifyListeners();
}

void ZelController::close() {
  if (!_open) return;
  _open = false;
  notifyListeners();
}

void ZelController::setDraft(std::string text) {
  if (text == _draft) return;
  _draft = std::move(text);
  notifyListeners();
}

}  // namespace korvel::app
