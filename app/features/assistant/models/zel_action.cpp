/*
 * Turns the backend's JSON for one proposed action into a shared, const ZelAction and answers
 * questions about its state. fromJson runs its checks in a fixed order and throws at the first
 * that fails, so the order decides which exception a record broken in several ways raises. That
 * matters to ZelMessage::fromJson, which drops an action on ZelFormatException but lets
 * ZelShapeError end the whole message. The expiry tests take the time as an argument, which zelNow
 * can supply.
 */
#include "app/features/assistant/models/zel_action.h"

#include <array>
#include <utility>

#include "app/features/assistant/models/zel_parameters.h"
#include "app/services/assistant/assistant_request.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

// A kind missing here is refused by fromJson. One the app carries out itself must also be named in
// isZelDeviceKind, or it is accepted only with confirmation required.
constexpr std::array<std::string_view, 10> kKinds = {
    zel_kind::appOpenScreen,      zel_kind::appVpnConnect,         zel_kind::appVpnDisconnect,
    zel_kind::appSetProtocol,     zel_kind::orderCreate,           zel_kind::orderRenew,
    zel_kind::serviceChangeLabel, zel_kind::serviceChangeLocation, zel_kind::serviceReinstall,
    zel_kind::routesConfigure};

constexpr std::array<std::string_view, 6> kStatuses = {zel_status::pending,   zel_status::processing,
                                                       zel_status::completed, zel_status::cancelled,
                                                       zel_status::failed,    zel_status::expired};

constexpr std::array<std::string_view, 11> kScreens = {
    "home",    "services",        "catalog",       "transactions",  "account",          "support",
    "split_tunneling", "language", "best_location", "location_split", "restore_purchases"};

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The pointer leads into `object` and is good only while that object lives unchanged. A member
// that holds JSON null gives a non-null pointer, so callers test the value's type as well.
const json::Json* member(const json::Json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// An empty text passes; only a missing member or another type throws.
const std::string& requiredText(const json::Json& object, const char* name) {
  const json::Json* value = member(object, name);
  if (value == nullptr || !value->is_string()) throw ZelFormatException("Invalid Zel response");
  return value->get_ref<const std::string&>();
}

[[noreturn]] void unsupported() { throw ZelFormatException("Unsupported Zel action"); }

}  // namespace

bool isZelDeviceKind(std::string_view kind) {
  return kind == zel_kind::appOpenScreen || kind == zel_kind::appVpnConnect || kind == zel_kind::appVpnDisconnect ||
         kind == zel_kind::appSetProtocol;
}

bool isZelScreenName(std::string_view screen) { return among(kScreens, screen); }

ZelActionPtr ZelAction::fromJson(const json::Json& value) {
  if (!value.is_object()) throw ZelFormatException("Invalid Zel response");
  auto action = std::make_shared<ZelAction>();
  // 1. kind and status are texts.
  action->kind = requiredText(value, "kind");
  action->status = requiredText(value, "status");
  // 2. The parameters are an object, or the whole reply is unreadable.
  const json::Json* parameters = member(value, "parameters");
  // Tested before the kind, so even an action of an unknown kind makes the whole message
  // unreadable when its parameters are, say, a list.
  if (parameters == nullptr || !parameters->is_object()) throw ZelShapeError("Zel action parameters are not an object");
  action->parameters = *parameters;
  // 3. Known kind and status, a flag for the confirmation.
  if (!among(kKinds, action->kind) || !among(kStatuses, action->status)) unsupported();
  // A missing flag, or one sent as 1 or "true", is refused and not read as false.
  const json::Json* confirmation = member(value, "requires_confirmation");
  if (confirmation == nullptr || !confirmation->is_boolean()) unsupported();
  action->requiresConfirmation = confirmation->get<bool>();
  // 4. The parameters the app itself needs.
  if (action->kind == zel_kind::appOpenScreen) {
    // An integer comes back as its digits, so a screen of 5 becomes "5" and fails the name test.
    const std::optional<std::string> screen = zelTextParameter(action->parameters, "screen");
    if (!screen || !isZelScreenName(*screen)) unsupported();
  }
  if (action->kind == zel_kind::appSetProtocol) {
    // The protocol is only tested here; the parameters keep the value as it was sent.
    const json::Json* protocol = member(action->parameters, "protocol");
    if (protocol == nullptr || !zelProtocolParameter(*protocol)) unsupported();
  }
  // 5. Server actions are always confirmed on the server.
  if (!isZelDeviceKind(action->kind) && !action->requiresConfirmation) unsupported();
  // 6. The texts and the expiry.
  action->id = requiredText(value, "id");
  action->title = requiredText(value, "title");
  action->description = requiredText(value, "description");
  const std::optional<time::MicroTime> expires = time::parseIso8601(requiredText(value, "expires_at"));
  if (!expires) throw ZelFormatException("Invalid Zel response");
  action->expiresAt = *expires;
  // 7. The result, when there is one, is an object.
  const json::Json* result = member(value, "result");
  // Missing and null both leave the default empty object, so readers of `result` need no null
  // test.
  if (result != nullptr && !result->is_null()) {
    if (!result->is_object()) throw ZelShapeError("Zel action result is not an object");
    action->result = *result;
  }
  return action;
}

// The instant of expiry already counts as expired.
bool ZelAction::expired(time::WallTime now) const { return expiresAt <= time::toMicroTime(now); }

bool ZelAction::isPending(time::WallTime now) const { return status == zel_status::pending && !expired(now); }

// Other holders of this action keep seeing the old status, as only the copy changes.
ZelActionPtr ZelAction::withLocalStatus(std::string_view newStatus) const {
  auto copy = std::make_shared<ZelAction>(*this);
  copy->status = std::string(newStatus);
  copy->requiresConfirmation = false;
  return copy;
}

time::WallTime zelNow() {
  // Follows the executor's clock when there is one, so expiries agree with the time its tasks see.
  toolkit::async::Executor* executor = toolkit::async::Executor::current();
  return executor != nullptr ? executor->clock().wallNow() : time::WallTime(std::chrono::system_clock::now());
}

}  // namespace korvel::app
