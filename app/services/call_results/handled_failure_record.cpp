#include "app/services/call_results/handled_failure_record.h"

#include <utility>

namespace korvel::app {

namespace {

HandledFailureHooks& hooks() {
  static HandledFailureHooks installed;
  return installed;
}

constexpr std::size_t kCodeLimit = 100;
constexpr std::size_t kStackLimit = 4000;

// The start of the UTF-8 character that holds byte `at` (or `at` when it starts one).
std::size_t characterStart(const std::string& text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

HandledFailureHooks setHandledFailureHooks(HandledFailureHooks next) {
  return std::exchange(hooks(), std::move(next));
}

const HandledFailureHooks& handledFailureHooks() { return hooks(); }

std::string diagnosticText(const std::string& text, std::size_t limit) {
  std::string safe = text.size() > limit ? text.substr(0, characterStart(text, limit)) : text;
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) c = ' ';
  }
  return safe;
}

json::Json handledFailureParameters(const std::string& message, const std::optional<std::string>& code) {
  json::Json parameters = json::Json::object();
  parameters["source"] = "handled_failure";
  parameters["error"] = diagnosticText(message);
  if (code) parameters["error_code"] = diagnosticText(*code, kCodeLimit);
  // This toolchain has no portable stack trace; the field stays so that readers find it.
  parameters["stack"] = diagnosticText(std::string(), kStackLimit);
  parameters["occurrence_count"] = 1;
  parameters["ok"] = false;
  return parameters;
}

void recordHandledFailure(const std::string& message, const std::optional<std::string>& code,
                          const std::exception_ptr& cause) {
  const HandledFailureHooks& current = hooks();
  if (!current.record) return;
  if (cause && current.networkFailureReported && current.networkFailureReported(cause)) return;
  current.record("app_error", handledFailureParameters(message, code), cause);
}

}  // namespace korvel::app
