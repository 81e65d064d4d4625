// readDraxoQuality: the runner's answer to "qualityMetrics" (the core's quality document as
// a text, or null) turned into a JSON value and decoded. It lives beside the Draxo channel
// it calls; the telemetry that reads samples only knows the declaration.

#include <string>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/events/draxo_quality_sample.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/channels/channel_exceptions.h"
#include "platform/toolkit/channels/method_channel.h"

namespace korvel::app {

namespace {

namespace channels = toolkit::channels;

// The runner answers a text or null; other scalar kinds are kept as they are and anything
// larger reads as null (no sample).
json::Json jsonOf(const channels::EncodableValue& value) {
  if (const auto* text = value.getIf<std::string>()) return *text;
  if (const auto* flag = value.getIf<bool>()) return *flag;
  if (const auto* small = value.getIf<std::int32_t>()) return *small;
  if (const auto* wide = value.getIf<std::int64_t>()) return *wide;
  if (const auto* real = value.getIf<double>()) return *real;
  return nullptr;
}

toolkit::async::Task<json::Json> readQuality() {
  channels::BinaryMessenger* messenger = DraxoVPNProtocol::configuration().messenger;
  if (messenger == nullptr) throw channels::MissingChannelHandler(DraxoVPNProtocol::kChannel);
  const channels::MethodChannel channel(DraxoVPNProtocol::kChannel, *messenger);
  const toolkit::async::Future<channels::MethodOutcome> asked = channel.invokeMethod("qualityMetrics");
  const channels::MethodOutcome answer = co_await asked;
  const channels::EncodableValue value = answer.valueOrThrow(DraxoVPNProtocol::kChannel, "qualityMetrics");
  co_return decodeDraxoQualityReply(jsonOf(value));
}

}  // namespace

toolkit::async::Future<json::Json> readDraxoQuality() { return readQuality().future(); }

}  // namespace korvel::app
