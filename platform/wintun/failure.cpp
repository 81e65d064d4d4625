/*
 * Builds runtime errors from failure codes. Each error carries a general kind, a readable text and
 * the exact code as a detail, and isFailure later matches on that detail.
 */
#include "platform/wintun/failure.h"

namespace korvel::platform::wintun {

namespace {

// Several codes share a kind, so the kind alone cannot tell handleEof from invalidHandle. Codes
// not listed here become other.
runtime::ErrorKind kindOf(FailureCode code) {
  switch (code) {
    case FailureCode::handleEof:
    case FailureCode::invalidHandle:
      return runtime::ErrorKind::closed;
    case FailureCode::invalidParameter:
      return runtime::ErrorKind::invalidArgument;
    case FailureCode::waitTimeout:
      return runtime::ErrorKind::ioTimeout;
    default:
      return runtime::ErrorKind::other;
  }
}

}  // namespace

std::string_view systemText(FailureCode code) {
  switch (code) {
#define KORVEL_WINTUN_FAILURE_TEXT(id, number, text) \
  case FailureCode::id:                              \
    return text;
    // Expands to one case per entry of the failure list, so a new entry gets its text without a
    // change here.
    KORVEL_WINTUN_FAILURES(KORVEL_WINTUN_FAILURE_TEXT)
#undef KORVEL_WINTUN_FAILURE_TEXT
  }
  return "Unknown error.";
}

runtime::Error failure(FailureCode code) {
  return runtime::Error::withDetail(kindOf(code), std::string(systemText(code)), Failure{code});
}

// The context goes in front of the system text, and the code stays in the detail, so added context
// does not affect matching.
runtime::Error failure(FailureCode code, std::string_view context) {
  std::string text(context);
  text += ": ";
  text += systemText(code);
  return runtime::Error::withDetail(kindOf(code), std::move(text), Failure{code});
}

bool isFailure(const runtime::Error& error, FailureCode code) {
  const Failure* found = runtime::as<Failure>(error);
  // The pointer is null when the error carries no Failure detail, which answers false.
  return found && found->code == code;
}

runtime::Error installationMutexBusy() { return failure(FailureCode::waitTimeout, kInstallationMutexBusy); }

}  // namespace korvel::platform::wintun
