#include "app/services/call_results/handled_failure_record.h"

#include <utility>

#include "lib/text/utf8.h"

namespace korvel::app {

namespace {

HandledFailureHooks& hooks() {
  static HandledFailureHooks installed;
  return installed;
}

constexpr std::size_t kCodeLimit = 100;
constexpr std::size_t kStackLimit = 4000;

}  // namespace

HandledFailureHooks setHandledFailureHooks(HandledFailureHooks next) {
  return std::exchange(hooks(), std::move(next));
}

const HandledFailureHooks& handledFailureHooks() { return hooks(); }

std::string failureRecordText(const std::string& text, std::size_t limit) {
  // Cut by bytes, never inside a UTF-8 character.
  std::string safe(text::utf8PrefixWithin(text, limit));
  for (char& c : safe) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t' && c != '\n') || byte == 0x7F) c = ' ';
  }
  return safe;
}

json::Json handledFailureParameters(const std::string& message, const std::optional<std::string>& code) {
  json::Json parameters = json::Json::object();
  parameters["source"] = "handled_failure";
  parameters["error"] = failureRecordText(message);
  if (code) parameters["error_code"] = failureRecordText(*code, kCodeLimit);
  // This toolchain has no portable stack trace; the field stays so that readers find it.
  parameters["stack"] = failureRecordText(std::string(), kStackLimit);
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
