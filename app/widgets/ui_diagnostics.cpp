#include "app/widgets/ui_diagnostics.h"

namespace korvel::app {

namespace {

UiDiagnostics::Recorder& recorder() {
  static UiDiagnostics::Recorder installed;  // one per process, installed at start
  return installed;
}

}  // namespace

UiDiagnostics::Recorder UiDiagnostics::setRecorder(Recorder next) {
  Recorder previous = std::move(recorder());
  recorder() = std::move(next);
  return previous;
}

void UiDiagnostics::record(std::string name, std::vector<std::pair<std::string, std::string>> properties) {
  if (!recorder()) return;
  // A copy, so a recorder that replaces itself while running stays alive until it returns.
  Recorder current = recorder();
  current(UiDiagnosticEvent{std::move(name), std::move(properties)});
}

void UiDiagnostics::recordActivation(const std::string& control) {
  record("ui_action", {{"action", "activate"}, {"control", control}});
}

}  // namespace korvel::app
