#include "native/draxo/core/draxo2/control/authorized.h"

#include <string_view>

#include "native/draxo/core/draxo2/handshake/strict_json2.h"
#include "native/draxo/core/wire/json_members.h"

namespace korvel::core::draxo2 {

runtime::Error decodeJson(const json::Json& document, Authorized& dst) {
  constexpr std::string_view kRecord = "authorization";
  if (document.is_null()) return {};
  if (!document.is_object()) return draxo::recordTypeError(document, kRecord);
  const std::pair<std::string_view, std::uint32_t Authorized::*> members[] = {
      {"policy_generation", &Authorized::PolicyGeneration},
      {"lease_seconds", &Authorized::LeaseSeconds},
  };
  for (const auto& [key, member] : members) {
    const auto found = document.find(key);
    if (found == document.end() || found->is_null()) continue;
    if (auto err = draxo::decodeMember(*found, key, kRecord, dst.*member)) return err;
  }
  return {};
}

runtime::Result<Authorized> parseAuthorized(crypto::ByteView payload) {
  Authorized out;
  if (runtime::Error err = strictJSON(payload, out)) return err;
  return out;
}

}  // namespace korvel::core::draxo2
