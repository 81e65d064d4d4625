#include "app/features/assistant/models/zel_message.h"

#include "app/services/assistant/assistant_request.h"

namespace korvel::app {

ZelMessage ZelMessage::fromJson(const json::Json& value) {
  if (!value.is_object()) throw ZelFormatException("Invalid Zel response");
  ZelMessage message;
  // 1. The role.
  auto role = value.find("role");
  if (role == value.end() || !role->is_string()) throw ZelFormatException("Invalid Zel response");
  message.role = role->get<std::string>();
  if (message.role != "user" && message.role != "assistant") throw ZelFormatException("Invalid Zel role");
  // 2. The actions: one that breaks the action rules is left out; a member of the wrong
  // type fails the whole message.
  auto actions = value.find("actions");
  if (actions != value.end() && !actions->is_null()) {
    if (!actions->is_array()) throw ZelShapeError("Zel actions are not a list");
    for (const json::Json& element : *actions) {
      if (!element.is_object()) continue;
      try {
        message.actions.push_back(ZelAction::fromJson(element));
      } catch (const ZelFormatException&) {
      }
    }
  }
  // 3. The id and the text (which may be empty).
  auto id = value.find("id");
  auto text = value.find("text");
  if (id == value.end() || !id->is_string() || text == value.end() || !text->is_string()) {
    throw ZelFormatException("Invalid Zel response");
  }
  message.id = id->get<std::string>();
  message.text = text->get<std::string>();
  return message;
}

}  // namespace korvel::app
