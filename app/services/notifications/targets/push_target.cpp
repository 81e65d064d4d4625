#include "app/services/notifications/targets/push_target.h"

#include "app/services/notifications/targets/push_data.h"
#include "lib/crypto/base64.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

namespace {

constexpr std::string_view kKeptKeys[] = {"payload",         "action",   "category",
                                          "service_id",      "notification_id", "template",
                                          "preferred_term_months"};

}  // namespace

std::optional<PushTarget> parsePushTarget(std::string_view text) {
  if (text.size() > kMaxPushTargetLength || !text.starts_with(kPushTargetPrefix)) return std::nullopt;
  const std::optional<crypto::Bytes> bytes = crypto::base64Decode(
      text.substr(kPushTargetPrefix.size()), crypto::Base64Alphabet::Url, crypto::MissingPadding::Accept);
  if (!bytes) return std::nullopt;
  // The strict reader refuses text that is not UTF-8, duplicate keys and runaway nesting.
  const std::optional<json::Json> object =
      json::readBounded(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), kMaxPushTargetLength);
  if (!object || !object->is_object()) return std::nullopt;
  const auto data = object->find("data");
  const auto title = object->find("title");
  const auto body = object->find("body");
  if (data == object->end() || !data->is_object() || title == object->end() || !title->is_string() ||
      body == object->end() || !body->is_string()) {
    return std::nullopt;
  }
  return PushTarget{*data, title->get<std::string>(), body->get<std::string>()};
}

std::string pushTargetPayload(const json::Json& data, std::string_view title, std::string_view body) {
  json::Json kept = json::Json::object();
  for (std::string_view key : kKeptKeys) {
    std::optional<std::string> value = pushDataText(data, key);
    if (value && value->size() <= kMaxPushTargetValueLength) kept[std::string(key)] = std::move(*value);
  }
  const json::Json target = {{"data", std::move(kept)}, {"title", std::string(title)}, {"body", std::string(body)}};
  const json::Result<std::string> text = json::writeCompact(target, json::Utf8Policy::ReplaceInvalid);
  return std::string(kPushTargetPrefix) +
         crypto::base64Encode(crypto::asBytes(text.ok() ? text.value() : std::string("{}")), crypto::Base64Alphabet::Url,
                              crypto::Base64Padding::With);
}

}  // namespace korvel::app
