#pragma once

// AssistantRoutes: the assistant's conversation of the test account and the actions it
// proposes to the account.
//
//   POST /assistant/messages                       {text} -> {"schema": 1, "reply": {...},
//                                                  "message_id"}; the text and the reply join
//                                                  the history
//   GET  /assistant/history                        {"schema": 1, "messages": [...]}
//   POST /account/proposals/{id}/confirm           {"ok", "title", "message", "redirect_url"}
//   POST /account/proposals/token/{token}/confirm  the same, by the proposal's token
//
// A message text is what a user typed: at most kMaxTextBytes of valid UTF-8, else 422
// "message_too_long"; it is never written to a log. A proposal confirmed stays confirmed: a
// second confirmation answers ok with "already_confirmed". An unknown proposal: 404 with
// {"ok": false, "message": "Proposal not found"}.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

struct AssistantProposal {
  long long id = 0;
  std::string token;  // 40 lower-case hexadecimal characters
};

class AssistantRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxTextBytes = 4000;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // A new proposal of the assistant with its title and the address its confirmation leads to.
  AssistantProposal propose(ServiceApiState& state, const std::string& title, const std::string& redirectUrl = "");
  // Whether the proposal was confirmed.
  bool confirmed(ServiceApiState& state, long long id) const;
  // The data's "schema" of the assistant's answers from now on (1 unless set).
  void setSchema(int schema);

 private:
  std::mutex _mutex;
  int _schema = 1;
};

}  // namespace korvel::testing::backend
