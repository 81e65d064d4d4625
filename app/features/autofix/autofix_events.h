#pragma once

// AutofixEvents: the one road by which the trouble-shooter records its analytics events.
// Each event carries the service ("service_id") first, then the fix ("fix_id") and its kind
// ("kind", the wire text) when given, then the caller's properties, and goes to the
// signed-in account's queue through the app's analytics recorder.
//
//   AutofixEvents::send("autofix_started", {{"reason", "server"}}, serviceId,
//                       {.accountOwner = owner, .accountRevision = revision, .fixId = fixId});
//   AutofixEvents::cardShownOnce(serviceId, /*fromServer=*/true);   // once per account and service
//
// An event prepared for an account that is no longer the current one (another account
// revision, another access-token owner) is dropped, as is one without a service. Recording
// never fails its caller and never waits.

#include <optional>
#include <string>

#include "app/models/autofix/autofix_kind.h"
#include "lib/json/json.h"

namespace korvel::app {

class AutofixEvents {
 public:
  struct Scope {
    // The access token's owner the event was prepared for; none: not checked.
    std::optional<std::string> accountOwner;
    // The account revision the event was prepared under; none: not checked.
    std::optional<int> accountRevision;
    std::optional<std::string> fixId;
    std::optional<AutofixKind> kind;
  };

  static void send(const std::string& name, const json::Json& properties, const std::string& serviceId,
                   const Scope& scope = {});
  // "autofix_card_shown" {"reason": "server" or "local"}, once per account revision and
  // service in this process.
  static void cardShownOnce(const std::string& serviceId, bool fromServer);

  // The properties of an event as send writes them.
  static json::Json _properties(const json::Json& properties, const std::string& serviceId, const Scope& scope);
  // Forgets which cards were reported (tests).
  static void resetForTesting();
};

}  // namespace korvel::app
