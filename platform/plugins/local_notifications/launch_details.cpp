/*
 * Converts a notification response to bounded JSON text and back, so that a press can be carried
 * to a run of the program that did not show the notification. The writer emits the same four keys
 * the reader looks for, and the environment variant feeds the variable's value to that reader. A
 * malformed input gives no response at all, not a partly filled one.
 */
#include "platform/plugins/local_notifications/launch_details.h"

#include <cstdlib>
#include <limits>

#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::plugins {

std::optional<NotificationResponse> notificationLaunchFromText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const std::optional<json::Json> doc = json::readBounded(text, kMaxNotificationLaunchBytes);
  if (!doc || !doc->is_object()) return std::nullopt;
  const auto payload = doc->find("payload");
  if (payload == doc->end() || !payload->is_string()) return std::nullopt;
  NotificationResponse response;
  response.payload = payload->get<std::string>();
  // An absent optional key is accepted, but a present one of the wrong kind rejects the whole
  // text: "id":"7" gives no response.
  if (const auto id = doc->find("id"); id != doc->end()) {
    if (!id->is_number_integer()) return std::nullopt;
    const auto value = id->get<std::int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
    response.id = static_cast<int>(value);
  }
  if (const auto action = doc->find("action"); action != doc->end()) {
    if (!action->is_string()) return std::nullopt;
    response.actionId = action->get<std::string>();
  }
  // The type is not inferred from the action: {"payload":"x","action":"a"} yields action id "a"
  // with the type selectedNotification.
  if (const auto type = doc->find("type"); type != doc->end()) {
    if (!type->is_string()) return std::nullopt;
    const std::string name = type->get<std::string>();
    if (name == "notification") {
      response.type = NotificationResponseType::selectedNotification;
    } else if (name == "action") {
      response.type = NotificationResponseType::selectedAction;
    } else if (name == "dismissed") {
      response.type = NotificationResponseType::dismissed;
    } else {
      return std::nullopt;
    }
  }
  return response;
}

std::optional<std::string> notificationLaunchText(const NotificationResponse& response) {
  json::Json doc = json::Json::object();
  if (response.id) doc["id"] = *response.id;
  if (response.actionId) doc["action"] = *response.actionId;
  doc["payload"] = response.payload;
  switch (response.type) {
    case NotificationResponseType::selectedNotification: doc["type"] = "notification"; break;
    case NotificationResponseType::selectedAction: doc["type"] = "action"; break;
    case NotificationResponseType::dismissed: doc["type"] = "dismissed"; break;
  }
  json::Result<std::string> text = json::writeCompact(doc, json::Utf8Policy::RefuseInvalid);
  // The limit counts the encoded text, not the raw payload: 16384 bytes pass and 16385 do not, and
  // a newline in the payload takes two bytes once escaped.
  if (!text || text->size() > kMaxNotificationLaunchBytes) return std::nullopt;
  return std::move(*text);
}

std::optional<NotificationResponse> notificationLaunchFromEnvironment() {
  const char* text = std::getenv(kNotificationLaunchVariable);
  // The null test has to come first, because a string_view must not be built from a null pointer.
  return text == nullptr ? std::nullopt : notificationLaunchFromText(text);
}

}  // namespace korvel::plugins
