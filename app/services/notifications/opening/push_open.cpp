#include "app/services/notifications/push_open.h"

#include "app/services/quality/interactions/app_action_events.h"
#include "app/services/notifications/change_ip_target.h"
#include "app/services/notifications/renewal_target.h"
#include "app/services/notifications/service_id_text.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string trimmedPayload(const json::Json& data) {
  if (!data.is_object()) return {};
  auto it = data.find("payload");
  if (it == data.end() || !it->is_string()) return {};
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

}  // namespace

std::optional<PushTarget> PushOpen::parseTarget(std::string_view text) {
  if (!text.starts_with(kTargetPrefix) || text.size() > kMaxTargetLength) return std::nullopt;
  const std::optional<crypto::Bytes> bytes =
      crypto::base64Decode(text.substr(kTargetPrefix.size()), crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  if (!bytes) return std::nullopt;
  json::Result<json::Json> parsed = json::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!parsed.ok()) return std::nullopt;
  const json::Json& object = parsed.value();
  if (!object.is_object()) return std::nullopt;
  auto data = object.find("data");
  auto title = object.find("title");
  auto body = object.find("body");
  if (data == object.end() || !data->is_object() || title == object.end() || !title->is_string() ||
      body == object.end() || !body->is_string()) {
    return std::nullopt;
  }
  return PushTarget{*data, title->get<std::string>(), body->get<std::string>()};
}

void PushOpen::openLocalTarget(const std::string& payload) {
  if (std::optional<PushTarget> target = parseTarget(payload)) reportOpened(target->data, "local");
}

std::optional<std::string> PushOpen::changeIpServiceIdOf(const std::string& payload) {
  std::optional<PushTarget> target = parseTarget(payload);
  if (!target) return std::nullopt;
  return change_ip_target::changeIpServiceId(trimmedPayload(target->data));
}

void PushOpen::reportOpened(const json::Json& data, const std::string& source) {
  AppActionEvents::send(kOpenedEvent, {{"kind", openedKind(data)}, {"source", source}});
}

std::string PushOpen::openedKind(const json::Json& data) {
  const std::string payload = trimmedPayload(data);
  if (payload.starts_with("vpn:") && isPayloadServiceId(std::string_view(payload).substr(4))) return "vpn";
  if (change_ip_target::changeIpServiceId(payload)) return "change_ip";
  if (renewal_target::renewalServiceId(payload)) return "renewal";
  if (payload.starts_with("announcement:")) return "announcement";
  if (payload == "catalog" || payload == "checkout" || payload == "home") return payload;
  return payload.empty() ? "text" : "other";
}

}  // namespace korvel::app
