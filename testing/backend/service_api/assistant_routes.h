#pragma once

// AssistantRoutes: the assistant's conversation of the test account, the actions it
// proposes with its replies, and the proposals it makes to the account. Answers are in the
// API envelope with "data"."schema" (1 unless set); refusals carry an "error_code".
//
//   GET    /assistant/history?limit=N[&before=cursor]  newest N messages older than the
//          cursor, oldest first; "next_cursor" (the first message's id, or null),
//          "capabilities" {"history_export": true}, "history_export_url"
//   POST   /assistant/messages      {request_id, message, locale, client_platform,
//          client_actions, screen, client_state?, install_channel?, in_app_checkout?} ->
//          {"message": reply}; the message and the reply join the history; a request id seen
//          before answers its first reply again and adds nothing
//   POST   /assistant/actions/{id}/confirm  {request_id} -> {"action", "result"}
//   POST   /assistant/actions/{id}/cancel   {} -> {"action", "result": null}
//   POST   /assistant/actions/{id}/result   {status, error_code?} -> {} (kept per action)
//   DELETE /assistant/history
//   GET    /assistant/history/export[?before=cursor]  export messages, pages of kExportPage
//   POST   /account/proposals/{id}/confirm           {"ok", "title", "message", "redirect_url"}
//   POST   /account/proposals/token/{token}/confirm  the same, by the proposal's token
//
// Refusals: 400 "invalid_request" for a message body that breaks the format (and, after
// refuseCheckoutFields, for one that carries the checkout fields), 404 "action_not_found",
// 409 "action_not_pending" for a confirmation of an action that is not pending (a repeated
// request id answers as the first time), 409 "confirmation_required" for a local result of
// an action confirmed on the server. A message text is never written to a log.
//
// Tests script answers before the family's own (queue, by action: "history", "messages",
// "confirm", "cancel", "result", "delete", "export") and read the bodies received (bodies).
//
//   routes.addMessage(state, {{"id", "m1"}, {"role", "assistant"}, {"text", "Hi"}, {"actions", {...}}});
//   routes.setNextReplyActions({action});                 // the next reply proposes them
//   routes.queue("messages", {503, {}});                  // the next post fails
//   routes.setScriptedReplies(true);                      // replies by assistant_reply_table.h
//   routes.bodies("result");                              // the local results received

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

struct AssistantProposal {
  long long id = 0;
  std::string token;  // 40 lower-case hexadecimal characters
};

class AssistantRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxTextBytes = 8000;
  static constexpr std::size_t kExportPage = 100;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // A message object (with its action objects) added to the history.
  void addMessage(ServiceApiState& state, json::Json message);
  // The history as the backend holds it.
  json::Json history(ServiceApiState& state) const;
  // The actions the next reply proposes (taken by that reply).
  void setNextReplyActions(json::Json actions);
  // From now on a reply without actions set by setNextReplyActions answers by the scripted
  // reply table (assistant_reply_table.h), its actions for the account's first service; the
  // backend program turns this on.
  void setScriptedReplies(bool scripted);
  // From now on a message body with "install_channel" or "in_app_checkout" is refused.
  void refuseCheckoutFields(bool refuse);

  void queue(const std::string& action, BackendAnswer answer);
  json::Json bodies(const std::string& action) const;

  // A new proposal of the assistant with its title and the address its confirmation leads to.
  AssistantProposal propose(ServiceApiState& state, const std::string& title, const std::string& redirectUrl = "");
  // Whether the proposal was confirmed.
  bool confirmed(ServiceApiState& state, long long id) const;
  // The data's "schema" of the assistant's answers from now on (1 unless set).
  void setSchema(int schema);

 private:
  std::optional<BackendAnswer> conversation(const ReceivedRequest& request, ServiceApiState& state);

  mutable std::mutex _mutex;
  int _schema = 1;
  bool _refuseCheckoutFields = false;
  bool _scriptedReplies = false;
  json::Json _nextReplyActions = json::Json::array();
  RouteScript _script;
};

}  // namespace korvel::testing::backend
