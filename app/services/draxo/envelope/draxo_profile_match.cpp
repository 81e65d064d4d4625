/*
 * Decides whether a payload belongs to a service and whether a profile carries the routing saved
 * for it. Requirements sit in a map by owner and service id, where a later one replaces an earlier
 * one; require hands back an action that removes its own entry. satisfiedBy looks the pair up and
 * compares the envelope's routing with the payload's digest and the saved revision. The map has no
 * lock, so calls and release actions must stay on one thread.
 */
#include "app/services/draxo/envelope/draxo_profile_match.h"

#include <memory>
#include <regex>

#include "app/services/draxo/envelope/draxo_envelope_check.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

constexpr std::string_view kFreePrefix = "free:";

// Points into the object, so the result lasts only as long as the object is alive and unchanged.
const std::string* textOf(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

bool routingMeets(std::optional<std::int64_t> required, std::string_view envelopeText, const json::Json& payload) {
  if (envelopeText.size() > kMaxDraxoEnvelopeChars) return false;
  json::Result<json::Json> parsed = json::parseStrict(envelopeText);
  if (!parsed.ok() || !parsed.value().is_object()) return false;
  const json::Json& envelope = parsed.value();
  const auto routingIt = envelope.find("routing");
  // A null "routing" counts as absent; any other non-text value fails, even when no routing is
  // required.
  if (routingIt != envelope.end() && !routingIt->is_null() && !routingIt->is_string()) return false;
  const std::string* routing = routingIt != envelope.end() && routingIt->is_string()
                                   ? &routingIt->get_ref<const std::string&>()
                                   : nullptr;
  const auto digestIt = payload.find("routing_sha256");
  const std::string* digest = textOf(payload, "routing_sha256");
  // A missing digest or an empty text counts as none. A null or a number does not, so it fails a
  // requirement of no routing.
  const bool digestEmpty = digestIt == payload.end() || (digest != nullptr && digest->empty());

  if (!required) return (routing == nullptr || routing->empty()) && digestEmpty;
  if (routing == nullptr || routing->empty() || digest == nullptr) return false;
  // The routing text lies outside the signed payload; only this digest, which is inside it, ties
  // the two together.
  if (crypto::sha256Hex(crypto::asBytes(*routing)) != *digest) return false;
  json::Result<json::Json> plan = json::parseStrict(*routing);
  if (!plan.ok() || !plan.value().is_object()) return false;
  const auto revision = plan.value().find("revision");
  if (revision == plan.value().end() || !revision->is_number_integer()) return false;
  // The reader keeps a non-negative integer unsigned, a negative one signed.
  if (revision->is_number_unsigned()) {
    // The negative case must come first: -1 cast to unsigned becomes 18446744073709551615, which
    // would refuse nearly every revision.
    return *required < 0 || revision->get<std::uint64_t>() >= static_cast<std::uint64_t>(*required);
  }
  return revision->get<std::int64_t>() >= *required;
}

}  // namespace

bool draxoProfileMatchesService(const json::Json& payload, std::string_view serviceId) {
  if (!payload.is_object()) return false;
  const std::string* type = textOf(payload, "profile_type");
  const bool free = type != nullptr && *type == "free";
  if (serviceId.starts_with(kFreePrefix)) {
    static const std::regex kFreeId("^free:[a-f0-9]{8}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{4}-[a-f0-9]{12}$");
    if (!std::regex_match(serviceId.begin(), serviceId.end(), kFreeId) || !free) return false;
    const std::string* session = textOf(payload, "free_session_id");
    return session != nullptr && *session == serviceId.substr(kFreePrefix.size());
  }
  // Either mark of a free profile rules it out here, even a "free_session_id" that is null.
  return !free && !payload.contains("free_session_id");
}

std::function<void()> DraxoSavedRouting::require(const std::string& owner, const std::string& serviceId,
                                                 std::optional<std::int64_t> revision) {
  // The running number tells two registrations of the same revision apart.
  const Requirement requirement{revision, ++_registrations};
  Key key{owner, serviceId};
  _requirements[key] = requirement;
  // The release action holds only a weak pointer, which expires when this object is destroyed or
  // cleared.
  std::weak_ptr<DraxoSavedRouting*> self = _self;
  return [self, key = std::move(key), requirement] {
    const std::shared_ptr<DraxoSavedRouting*> alive = self.lock();
    if (!alive) return;
    auto& requirements = (*alive)->_requirements;
    const auto it = requirements.find(key);
    if (it != requirements.end() && it->second.registration == requirement.registration &&
        it->second.revision == requirement.revision) {
      requirements.erase(it);
    }
  };
}

DraxoSavedRouting& DraxoSavedRouting::process() {
  static DraxoSavedRouting* routing = new DraxoSavedRouting();  // never freed: outlives every caller
  return *routing;
}

void DraxoSavedRouting::clear() {
  _requirements.clear();
  // Dropping the old pointer expires the one held by each earlier release action. The registration
  // count goes on, so numbers are not reused.
  _self = std::make_shared<DraxoSavedRouting*>(this);
}

bool DraxoSavedRouting::has(const std::string& owner, const std::string& serviceId) const {
  return _requirements.contains(Key{owner, serviceId});
}

bool DraxoSavedRouting::satisfiedBy(const std::string& owner, const std::string& serviceId,
                                    std::string_view envelopeText, const json::Json& payload) const {
  const auto it = _requirements.find(Key{owner, serviceId});
  if (it == _requirements.end()) return true;
  try {
    return routingMeets(it->second.revision, envelopeText, payload);
  } catch (...) {
    return false;
  }
}

}  // namespace korvel::app
