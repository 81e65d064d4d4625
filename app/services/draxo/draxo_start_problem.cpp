#include "app/services/draxo/draxo_start_problem.h"

namespace korvel::app {

namespace {
bool isCode(std::string_view detail, std::string_view code) {
  return detail == code || (detail.starts_with(code) && detail.size() > code.size() && detail[code.size()] == ':');
}
}  // namespace

std::optional<DraxoStartProblem> DraxoStartProblem::fromDetail(std::string_view detail) {
  if (isCode(detail, "DRAXO_START_TIMEOUT") || detail.find("context deadline exceeded (carrier failure:") != std::string_view::npos ||
      detail.find("handshake timed out") != std::string_view::npos ||
      detail.find("carrier_timeout") != std::string_view::npos) {
    return DraxoStartProblem{Kind::timedOut};
  }
  if (isCode(detail, "DRAXO_START_DECLINED")) return DraxoStartProblem{Kind::declined};
  return std::nullopt;
}

}  // namespace korvel::app
