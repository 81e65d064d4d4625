#pragma once

// UiDiagnostics: where the shared widgets hand the diagnostic events they record (a press
// of a primary button: "ui_action" with "action" = "activate" and the control's name). The
// client's diagnostics install their recorder here at start; until one is installed, and
// in tests that install none, events are dropped. Tests install a recorder of their own.
//
//   UiDiagnostics::setRecorder([&](const UiDiagnosticEvent& e) { events.push_back(e); });
//   UiDiagnostics::record("ui_action", {{"action", "activate"}, {"control", "primary_text_button"}});

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::app {

struct UiDiagnosticEvent {
  std::string name;
  // In the order given.
  std::vector<std::pair<std::string, std::string>> properties;

  bool operator==(const UiDiagnosticEvent&) const = default;
};

class UiDiagnostics {
 public:
  using Recorder = std::function<void(const UiDiagnosticEvent& event)>;

  // Replaces the recorder (an empty one drops events); answers the previous one.
  static Recorder setRecorder(Recorder recorder);
  static void record(std::string name, std::vector<std::pair<std::string, std::string>> properties = {});
  // The event a press of a primary control records: "ui_action", action "activate".
  static void recordActivation(const std::string& control);
};

}  // namespace korvel::app
