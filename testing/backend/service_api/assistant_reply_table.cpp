/*
 * Picks a canned assistant reply by searching the message for word stems, and turns that reply
 * into the device action sent with it. The table is scanned from the top and the first row with a
 * matching stem wins. The reply's kind links the two functions: when it is empty, no action is
 * built.
 */
#include "testing/backend/service_api/assistant_reply_table.h"

#include <array>

#include "lib/text/ascii_case.h"

namespace korvel::testing::backend {

namespace {

struct Row {
  std::array<std::string_view, 4> words;  // lower case; Cyrillic also in its capitalised form
  ScriptedReply reply;
};

// Checked in order: the disconnect row first, its words contain the connect row's.
const std::array<Row, 3>& table() {
  // The payment row beats both others: "connect me after payment" opens the payments. Rows that
  // name no screen leave it empty.
  static const std::array<Row, 3> rows{{
      {{"payment", "платеж", "Платеж", "zahlung"},
       {"Here are your payments.", "app_open_screen", "Show my payments", "transactions"}},
      {{"disconnect", "turn off", "отключ", "Отключ"},
       {"I can disconnect the VPN for you.", "app_vpn_disconnect", "Disconnect the VPN"}},
      {{"connect", "turn on", "подключ", "Подключ"},
       {"I can connect the VPN for you.", "app_vpn_connect", "Connect the VPN"}},
  }};
  return rows;
}

}  // namespace

ScriptedReply scriptedReplyFor(std::string_view message) {
  // Lowers Latin letters only: "CONNECT" is found, but a Cyrillic word all in capitals matches no
  // stem and gets the plain reply.
  const std::string lowered = text::asciiLower(message);
  for (const Row& row : table()) {
    for (std::string_view word : row.words) {
      // An empty word would be found in any message, so a row with fewer than four words needs
      // this check.
      if (!word.empty() && lowered.find(word) != std::string::npos) return row.reply;
    }
  }
  return {"How can I help with the VPN?", "", ""};
}

json::Json scriptedActions(const ScriptedReply& reply, const std::string& actionId, const std::string& serviceId,
                           const std::string& expiresAt) {
  json::Json actions = json::Json::array();
  if (reply.kind.empty()) return actions;
  json::Json parameters = json::Json::object();
  if (!serviceId.empty()) parameters["service_id"] = serviceId;
  if (!reply.screen.empty()) parameters["screen"] = reply.screen;
  // "requires_confirmation" is false so that the device may report the outcome itself; the result
  // route refuses actions where it is true.
  actions.push_back(json::Json{{"id", actionId},
                               {"kind", reply.kind},
                               {"title", reply.title},
                               {"description", ""},
                               {"status", "pending"},
                               {"requires_confirmation", false},
                               {"parameters", std::move(parameters)},
                               {"expires_at", expiresAt},
                               {"result", nullptr}});
  return actions;
}

}  // namespace korvel::testing::backend
