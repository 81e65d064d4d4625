/*
 * Rethrows a stored failure so that the catch clauses can sort it by type, request failures first.
 */
#include "app/features/assistant/voice/engine/zel_voice_failure.h"

#include <optional>

#include "app/services/assistant/zel_request_failure.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

std::string describeVoiceFailure(const std::exception_ptr& error) {
  try {
    // The pointer must hold an exception, because rethrowing a null one is undefined behaviour.
    std::rethrow_exception(error);
  } catch (const ZelRequestFailure& f) {
    const std::optional<int> status = f.statusCode();
    std::string text = status ? "HTTP " + std::to_string(*status) : std::string("no response");
    if (f.errorCode()) text += " " + *f.errorCode();
    return text;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  // Only an object outside std::exception gets here, since both handlers above return.
  return toolkit::async::describe(error);
}

}  // namespace korvel::app
