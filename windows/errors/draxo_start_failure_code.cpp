#include "windows/errors/draxo_start_failure_code.h"

#include "native/draxo/capi/exports/draxo_core.h"

namespace korvel::runner {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

ChannelErrorCode DraxoStartFailureCode(std::string_view reply) {
  // The core's reply texts come from its interface header, so that the codes read here are
  // the ones the core writes.
  if (startsWith(reply, DRAXO_REPLY_CANCELLED)) return ChannelErrorCode::connectCancelled;
  if (!startsWith(reply, DRAXO_REPLY_ERROR)) return ChannelErrorCode::handshakeFailed;
  const std::string_view text = reply.substr(std::string_view(DRAXO_REPLY_ERROR).size());
  for (const std::string_view refusal : DRAXO_CONFIGURATION_REFUSALS) {
    if (startsWith(text, refusal)) return ChannelErrorCode::invalidConfig;
  }
  return ChannelErrorCode::handshakeFailed;
}

}  // namespace korvel::runner
