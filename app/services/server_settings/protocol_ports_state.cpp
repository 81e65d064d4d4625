/*
 * Turns the JSON of ports answers into plain values: a port plan, or the reason a change was
 * refused. Both readers are lenient, so a member that is missing or of the wrong type leaves a
 * default or none instead of failing the whole answer. The values own copies of what they keep,
 * and nothing here holds state between calls.
 */
#include "app/services/server_settings/protocol_ports_state.h"

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {
namespace {

bool literalTrue(const json::Json& object, const char* key) { return json::booleanMember(object, key) == true; }

std::optional<std::string> textOf(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return json::valueText(*value);
}

// Unknown kinds get the count of kinds as their rank, which puts them behind the known ones.
std::size_t kindOrder(const ProtocolPortsEntry& entry) {
  return entry.kind ? static_cast<std::size_t>(*entry.kind) : kVpnProtocolTypeCount;
}

}  // namespace

ProtocolPortsState ProtocolPortsState::fromJson(const json::Json& data) {
  ProtocolPortsState state;
  if (!data.is_object()) return state;
  if (const json::Json* list = json::presentMember(data, "protocols"); list != nullptr && list->is_array()) {
    for (const json::Json& element : *list) {
      if (!element.is_object()) continue;
      ProtocolPortsEntry entry;
      entry.protocol = textOf(element, "protocol").value_or("");
      entry.kind = VPNProtocolFactory::typeFromBackendName(entry.protocol);
      entry.fields = element;
      state.protocols.push_back(std::move(entry));
    }
  }
  // The sort must be stable: entries of unknown kinds all compare equal, and stability alone keeps
  // them in the order they came.
  std::stable_sort(state.protocols.begin(), state.protocols.end(),
                   [](const ProtocolPortsEntry& a, const ProtocolPortsEntry& b) { return kindOrder(a) < kindOrder(b); });
  state.draxoExtraSupported = literalTrue(data, "draxo_extra_supported");
  state.applying = literalTrue(data, "applying");
  // Stays none when the member is absent or not a boolean, so "not said" can be told from false.
  state.active = json::booleanMember(data, "active");
  return state;
}

std::optional<ProtocolPortsRejection> ProtocolPortsRejection::fromBody(const json::Json& body, std::optional<int> status) {
  // Has to be a named local, because `object` may refer to it until the function returns.
  const json::Json empty = json::Json::object();
  const json::Json& object = body.is_object() ? body : empty;
  std::optional<std::string> code = textOf(object, "error_code");
  // The status speaks only when the body gave no code: 503 with "port_in_use" stays "port_in_use".
  // An absent status equals neither number and so yields no rejection.
  if (!code && status == 409) code = "operation_running";
  if (!code && status == 503) code = "protocol_ports_unavailable";
  if (!code) return std::nullopt;
  ProtocolPortsRejection rejection;
  rejection.code = std::move(*code);
  if (const json::Json* details = json::objectMember(object, "details")) {
    rejection.key = json::textMember(*details, "key");
    rejection.other = json::textMember(*details, "other");
    rejection.service = json::textMember(*details, "service");
    rejection.fallback = literalTrue(*details, "fallback");
  }
  return rejection;
}

}  // namespace korvel::app
