#include "windows/errors/draxo_start_failure_code.h"

namespace korvel::runner {
namespace {

// How the core's refusals of what it was handed begin, after "ERR ".
constexpr std::string_view kConfigurationRefusals[] = {
    "draxo: profile rejected: ",
    "draxo: profile names no node address",
    "draxo: resolve node ",
    "draxo: device seed is not base64",
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

ChannelErrorCode DraxoStartFailureCode(std::string_view reply) {
  if (startsWith(reply, "ERR OPERATION_CANCELLED:")) return ChannelErrorCode::connectCancelled;
  if (!startsWith(reply, "ERR ")) return ChannelErrorCode::handshakeFailed;
  const std::string_view text = reply.substr(4);
  for (const std::string_view refusal : kConfigurationRefusals) {
    if (startsWith(text, refusal)) return ChannelErrorCode::invalidConfig;
  }
  return ChannelErrorCode::handshakeFailed;
}

}  // namespace korvel::runner
