#pragma once

// The assistant's scripted replies of the backend program: a message that asks to connect
// the tunnel ("connect", "подключи", ...) is answered with a pending "app_vpn_connect"
// device action for the account's service, one that asks to disconnect ("disconnect",
// "отключи", ...) with a pending "app_vpn_disconnect"; any other message gets the plain
// reply without actions. Matching is by word stems in the message, Latin letters in any
// case, Cyrillic ones in lower case or capitalised; a disconnect wins over a connect
// ("disconnect" contains "connect").
//
//   ScriptedReply r = scriptedReplyFor("Please connect me");   // r.kind == "app_vpn_connect"
//   json::Json a = scriptedAction(r, "a-1001", "1001", "2027-01-01T21:00:00Z");

#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::testing::backend {

struct ScriptedReply {
  std::string text;   // the reply's text
  std::string kind;   // the proposed action's kind; empty for a reply without actions
  std::string title;  // the action's title
  std::string screen;  // the screen an "app_open_screen" action opens
};

ScriptedReply scriptedReplyFor(std::string_view message);

// The pending device action of the reply ("service_id" only when `serviceId` is not empty);
// an empty array for a reply without actions.
json::Json scriptedActions(const ScriptedReply& reply, const std::string& actionId, const std::string& serviceId,
                           const std::string& expiresAt);

}  // namespace korvel::testing::backend
