#include "app/services/protocols/draxo_runner_capabilities.h"

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace channels = toolkit::channels;

DraxoRunnerCapabilities DraxoRunnerCapabilities::of(const channels::EncodableValue& answer) {
  const auto isIntegerOne = [](const channels::EncodableValue* value) {
    return value != nullptr && value->asInteger() == std::optional<std::int64_t>(1);
  };
  const auto isTrue = [](const channels::EncodableValue* value) {
    return value != nullptr && value->is<bool>() && value->get<bool>();
  };
  DraxoRunnerCapabilities caps;
  caps.wireMajorOne = isIntegerOne(answer.find("wire_major"));
  caps.packetAdapter = isTrue(answer.find("packet_adapter"));
  caps.ownedOperations = isIntegerOne(answer.find("owned_operations"));
  const channels::EncodableValue* abi = answer.find("abi_available");
  caps.abiBound = abi == nullptr || abi->isNull() || isTrue(abi);
  caps.abiRefused = abi != nullptr && abi->is<bool>() && !abi->get<bool>();
  return caps;
}

toolkit::async::Task<std::optional<channels::MethodOutcome>> askDraxoRunnerCapabilities(
    channels::BinaryMessenger* messenger) {
  std::optional<channels::MethodOutcome> answer;
  if (messenger == nullptr) co_return answer;
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  try {
    const toolkit::async::Future<channels::MethodOutcome> asked = channel.invokeMethod("capabilities");
    answer = co_await asked;
  } catch (...) {
  }
  co_return answer;
}

std::optional<DraxoRunnerCapabilities> draxoRunnerCapabilitiesOf(const std::optional<channels::MethodOutcome>& answer) {
  if (!answer || !answer->isSuccess()) return std::nullopt;
  return DraxoRunnerCapabilities::of(answer->value());
}

}  // namespace korvel::app
