#pragma once

// ZelMessage: one message of the conversation, the user's or the assistant's, with the
// actions proposed with it (in reply order).
//
//   ZelMessage m = ZelMessage::fromJson(reply["message"]);
//
// Throws ZelFormatException ("Invalid Zel role", "Invalid Zel response") or ZelShapeError
// when the message cannot be read; an action that breaks the action rules is left out and
// the rest of the message stays.

#include <string>
#include <vector>

#include "app/features/assistant/models/zel_action.h"
#include "lib/json/json.h"

namespace korvel::app {

struct ZelMessage {
  std::string id;
  // "user" or "assistant".
  std::string role;
  std::string text;
  std::vector<ZelActionPtr> actions;

  static ZelMessage fromJson(const json::Json& value);
};

}  // namespace korvel::app
