#pragma once

// EmailChangeApiGateway: the e-mail change calls of the signed-in account. Stateless; it
// holds the account call (MyAPI::emailChangeCall by default) and the token adoption
// (MyAPI::adoptEmailChangeTokens by default), so every caller makes its own.
//
//   EmailChangeApiGateway gateway;
//   EmailChangeResult<EmailChangeState> state = co_await gateway.state();
//   auto challenge = co_await gateway.start("en", "new@example.test", password, "profile");
//   auto confirmed = co_await gateway.confirm(challenge.value().challengeId, "123456");
//
// A reply succeeds only with a 2xx status and a JSON object whose "status" is "success" and
// whose "data" is an object; anything else is an EmailChangeFailure (fromResponse). A
// confirmed change adopts the new tokens before it reports; a refused adoption leaves the
// session as it was and the change still counts as confirmed.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/services/email_change/email_change_failure.h"
#include "app/services/email_change/email_change_records.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class EmailChangeApiGateway {
 public:
  using Reply = std::pair<json::Json, std::optional<int>>;
  using AccountCall =
      std::function<toolkit::async::Future<Reply>(std::string method, std::string path, std::optional<json::Json> data)>;
  using AdoptTokens =
      std::function<toolkit::async::Future<bool>(std::string access, std::optional<std::string> refresh)>;

  EmailChangeApiGateway();
  EmailChangeApiGateway(AccountCall call, AdoptTokens adopt) : _call(std::move(call)), _adopt(std::move(adopt)) {}

  toolkit::async::Future<EmailChangeResult<EmailChangeState>> state() const;
  // "password" is sent only when it is given and not empty.
  toolkit::async::Future<EmailChangeResult<EmailChangeChallenge>> start(std::string language, std::string newEmail,
                                                                       std::optional<std::string> password,
                                                                       std::string source) const;
  toolkit::async::Future<EmailChangeResult<EmailChangeConfirmed>> confirm(std::string challengeId,
                                                                         std::string code) const;
  // Ends the challenge on the backend; nothing is reported.
  toolkit::async::Future<void> cancel(std::string challengeId) const;

 private:
  AccountCall _call;
  AdoptTokens _adopt;
};

}  // namespace korvel::app
