/*
 * Reads the unwrapped answers of the sharing calls into their records. Each fromJson works from a
 * few lenient helpers, so an absent member leaves the field's default or is read as JSON null.
 */
#include "app/services/sharing/share_results.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"

namespace korvel::app {

namespace {

// Returns a reference, so the null has to be static to outlive the call. Otherwise the reference
// points into the object passed in and is valid only as long as that object.
const json::Json& memberOrNull(const json::Json& object, const char* key) {
  static const json::Json kNull;
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? kNull : *value;
}

// The fallback is read only when the first key is absent: {"share_id": 7, "id": 3} gives 7 and
// {"id": 3} gives 3. A "share_id" that is present but unreadable does not fall back to "id".
std::int64_t idOf(const json::Json& body, const char* key, const char* fallback) {
  if (const json::Json* value = json::presentMember(body, key)) return shareIdOf(*value);
  return shareIdOf(memberOrNull(body, fallback));
}

template <class Record>
std::vector<Record> objectsOf(const json::Json& body, const char* key) {
  std::vector<Record> records;
  const json::Json* list = json::presentMember(body, key);
  if (list == nullptr || !list->is_array()) return records;
  for (const json::Json& element : *list) {
    // Skipped elements leave no gap: a list of an object, the number 5 and another object gives
    // two records in their original order.
    if (element.is_object()) records.push_back(Record::fromJson(element));
  }
  return records;
}

}  // namespace

ShareClaimResult ShareClaimResult::fromJson(const json::Json& body) {
  ShareClaimResult result;
  result.shareId = idOf(body, "share_id", "id");
  result.scope = shareScopeOf(memberOrNull(body, "scope"));
  // Anything but a list leaves serviceIds empty; [42, "43"] gives "42" and "43".
  if (const json::Json* ids = json::presentMember(body, "service_ids"); ids != nullptr && ids->is_array()) {
    for (const json::Json& id : *ids) result.serviceIds.push_back(json::valueText(id));
  }
  return result;
}

ShareInviteCreated ShareInviteCreated::fromJson(const json::Json& body) {
  ShareInviteCreated created;
  created.inviteId = idOf(body, "invite_id", "id");
  if (const json::Json* url = json::presentMember(body, "url")) created.url = json::valueText(*url);
  return created;
}

OutgoingShares OutgoingShares::fromJson(const json::Json& body) {
  OutgoingShares outgoing;
  outgoing.shares = objectsOf<OutgoingShare>(body, "shares");
  outgoing.invites = objectsOf<PendingShareInvite>(body, "invites");
  // Without "max" the field stays none, which callers can tell apart from a limit of 0.
  if (const json::Json* max = json::presentMember(body, "max")) outgoing.max = text::integerText(json::valueText(*max));
  return outgoing;
}

ShareRevokeResult ShareRevokeResult::fromJson(const json::Json& body) {
  return ShareRevokeResult{.rekeyRecommended = json::booleanMember(body, "rekey_recommended").value_or(false)};
}

std::vector<IncomingShare> incomingSharesOf(const json::Json& body) { return objectsOf<IncomingShare>(body, "shares"); }

}  // namespace korvel::app
