#include "app/services/draxo/failure/draxo_start_problem.h"

namespace korvel::app {

namespace {

constexpr std::string_view kTimeoutCode = "DRAXO_START_TIMEOUT";
constexpr std::string_view kDeclinedCode = "DRAXO_START_DECLINED";

bool isCode(std::string_view detail, std::string_view code) {
  return detail == code || (detail.starts_with(code) && detail.size() > code.size() && detail[code.size()] == ':');
}

bool beginsWithCode(std::string_view text, std::string_view code) {
  return text.starts_with(code) && text.size() > code.size() && text[code.size()] == ':';
}

}  // namespace

std::string_view DraxoStartProblem::code() const { return kind == Kind::timedOut ? kTimeoutCode : kDeclinedCode; }

std::string_view DraxoStartProblem::messageKey() const {
  return kind == Kind::timedOut ? "draxo_start_timeout" : "draxo_start_declined";
}

std::optional<DraxoStartProblem> DraxoStartProblem::fromDetail(std::string_view detail) {
  if (isCode(detail, kTimeoutCode) ||
      detail.find("context deadline exceeded (carrier failure:") != std::string_view::npos ||
      detail.find("handshake timed out") != std::string_view::npos ||
      detail.find("carrier_timeout") != std::string_view::npos) {
    return DraxoStartProblem{Kind::timedOut};
  }
  if (isCode(detail, kDeclinedCode)) return DraxoStartProblem{Kind::declined};
  return std::nullopt;
}

std::optional<DraxoStartProblem> DraxoStartProblem::coded(std::string_view text) {
  if (beginsWithCode(text, kTimeoutCode)) return DraxoStartProblem{Kind::timedOut};
  if (beginsWithCode(text, kDeclinedCode)) return DraxoStartProblem{Kind::declined};
  return std::nullopt;
}

}  // namespace korvel::app
