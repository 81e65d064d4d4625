#pragma once

// SystemClipboard: the Clipboard service over the system clipboard of the Qt GUI application
// (the window back end installs it). trySetText answers false when the system did not take
// the text: no clipboard, or the clipboard still holds something else afterwards (another
// program holds it, the platform refused).
//
//   binding.setService<Clipboard>(std::make_shared<SystemClipboard>());

#include <optional>
#include <string>

#include "platform/toolkit/ui/services/clipboard.h"

namespace korvel::toolkit::ui {

class SystemClipboard final : public Clipboard {
 public:
  void setText(std::string text) override;
  bool trySetText(std::string text) override;
  std::optional<std::string> text() const override;
};

}  // namespace korvel::toolkit::ui
