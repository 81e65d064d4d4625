#include "app/services/draxo/failure/draxo_start_failure.h"

#include "app/services/draxo/failure/draxo_start_problem.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

ConnectResult rejected(std::string detail) {
  return ConnectResult{ConnectResultReason::platformRejected, std::move(detail)};
}

// The runner's refusals of a start it never began (another operation still holds the
// adapter, no tunnel core to load): their texts are the runner's own, so the code stays in
// front for whoever tells them apart.
bool runnerRefusal(const std::string& code) { return code == "OPERATION_BUSY" || code == "MISSING_BINARY"; }

}  // namespace

bool DraxoStartFailure::hasSignificantClockSkew(const std::optional<time::Duration>& skew) {
  if (!skew) return false;
  const time::Duration size = *skew < time::Duration::zero() ? -*skew : *skew;
  return size >= kSignificantSkew;
}

long long DraxoStartFailure::wholeMilliseconds(time::Duration elapsed) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

ConnectResult DraxoStartFailure::startFailure(const toolkit::channels::ChannelError& error,
                                              const std::optional<time::Duration>& skew) {
  const std::string& code = error.code();
  const std::string message(text::trim(error.errorMessage().value_or("")));
  if (code == "ROUTES_NOT_APPLIED" || (runnerRefusal(code) && !message.empty())) {
    return rejected(std::string(text::trim(code + ": " + message)));
  }
  if (code == "CONNECT_CANCELLED") {
    return ConnectResult{ConnectResultReason::superseded, std::string(text::trim("CONNECT_CANCELLED: " + message))};
  }
  if (message.empty()) {
    return rejected(std::string(DraxoStartProblem{DraxoStartProblem::Kind::declined}.code()) + ": platform error " +
                    code);
  }
  if (hasSignificantClockSkew(skew) &&
      (contains(message, "signed profile was rejected") || contains(message, "expired profile"))) {
    const long long minutes = std::chrono::duration_cast<std::chrono::minutes>(*skew).count();
    return rejected("DRAXO_CLOCK_SKEW: " + message + " (clock_skew=" + std::to_string(minutes) + "m)");
  }
  return rejected(message);
}

ConnectResult DraxoStartFailure::nativeStartFailure(const toolkit::channels::ChannelError& error,
                                                    time::Duration sinceStart,
                                                    const std::optional<time::Duration>& skew) {
  (void)sinceStart;
  return startFailure(error, skew);
}

ConnectResult DraxoStartFailure::nativeRefusal(time::Duration sinceStart) {
  const DraxoStartProblem problem{sinceStart < kDeclinedWithin ? DraxoStartProblem::Kind::declined
                                                               : DraxoStartProblem::Kind::timedOut};
  return rejected(std::string(problem.code()) + ": native bridge returned false after " +
                  std::to_string(wholeMilliseconds(sinceStart)) + " ms");
}

}  // namespace korvel::app
