#pragma once

// AlertDialogs: the platform's own message boxes, asynchronous (no nested event loop): the
// answer arrives later through the future.
//
//   dialogs->showAlert({.title = "KorvelVPN", .message = "...", .buttons = {"OK", "Cancel"}})
//     // Future<std::optional<int>>: the index of the button pressed, nothing when dismissed

#include <optional>
#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

enum class AlertStyle { information, warning, error, question };

struct AlertRequest {
  std::string title;
  std::string message;
  AlertStyle style = AlertStyle::information;
  std::vector<std::string> buttons = {"OK"};
  friend bool operator==(const AlertRequest&, const AlertRequest&) = default;
};

class AlertDialogs {
 public:
  virtual ~AlertDialogs() = default;

  virtual toolkit::async::Future<std::optional<int>> showAlert(AlertRequest request) = 0;
};

}  // namespace korvel::plugins
