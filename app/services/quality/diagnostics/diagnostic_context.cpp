#include "app/services/quality/diagnostics/diagnostic_context.h"

#include <cstdlib>
#include <string_view>

#include "app/services/quality/diagnostics/diagnostic_redaction.h"
#include "lib/crypto/uuid.h"

namespace korvel::app {

namespace {

// How much of the screen name the context carries.
constexpr std::size_t kScreenLimit = 120;

std::optional<std::string>& currentScreen() {
  static auto* const screen = new std::optional<std::string>;  // process-wide, never freed
  return *screen;
}

// Off only when the run was started with KORVEL_DIAGNOSTICS=off (a measurement run that
// must not write telemetry); read once.
bool readDiagnosticsSwitch() {
  const char* value = std::getenv("KORVEL_DIAGNOSTICS");
  return value == nullptr || std::string_view(value) != "off";
}

}  // namespace

const std::string& diagnosticSessionId() {
  static const auto* const id = new std::string(crypto::uuidV4());
  return *id;
}

const std::optional<std::string>& diagnosticScreen() { return currentScreen(); }

void setDiagnosticScreen(std::optional<std::string> screen) { currentScreen() = std::move(screen); }

std::optional<std::string> diagnosticAttemptId() {
  if (const std::string* id = toolkit::async::Zone::current().get(kDiagnosticAttemptKey)) return *id;
  return std::nullopt;
}

json::Json diagnosticContext() {
  json::Json context = json::Json::object();
  context["session_id"] = diagnosticSessionId();
  context["screen"] = diagnosticText(currentScreen().value_or(""), kScreenLimit);
  if (std::optional<std::string> attempt = diagnosticAttemptId()) context["attempt_id"] = *attempt;
  return context;
}

bool diagnosticsEnabled() {
  static const bool enabled = readDiagnosticsSwitch();
  return enabled;
}

void resetDiagnosticContextForTest() { currentScreen().reset(); }

}  // namespace korvel::app
