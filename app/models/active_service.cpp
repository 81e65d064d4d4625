/*
 * Turns a backend or cached JSON record into an immutable ActiveService and answers questions
 * about it. fromJson fills an ActiveServiceFields through small lenient readers, create takes
 * fields made by the caller, and both end in build, which normalises a few texts, parses the
 * protocol entries and composes the JSON to be cached. Keys that no field reads travel in
 * otherMembers, where two older keys, "tier" and "renewal_date", are still looked up. The
 * predicates at the end derive their answers from the stored fields at each call and change
 * nothing, so a built service can be shared by pointer.
 */
#include "app/models/active_service.h"

#include <array>
#include <utility>

#include "app/localization/catalog_names.h"
#include "lib/crypto/base64.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/text/utf8.h"

namespace korvel::app {
namespace {

// The record's members that the fields read. "status" is only consulted and never stored;
// everything else the record holds is carried over as it came.
constexpr std::string_view kKnownKeys[] = {
    "service_tier", "free_domestic_policy", "vpn_tier", "configuration_version", "configuration_summary",
    "split_tunneling", "shared_app_presets", "id", "location", "server_region", "flag", "country_names",
    "city_names", "label", "ipv4", "ipv6", "ipv6_available", "ipv4_disable_available", "ipv4_enabled",
    "ipv6_enabled", "dns_servers", "config_base64", "qr_base64", "protocols", "protocol_id",
    "selected_protocol_id", "date_renews", "paid_until", "billing_mode", "auto_renew", "billing_issue",
    "access_until", "trial_until", "access", "corporate_organization_id", "corporate_company_name", "shared_by",
    "share_id", "relay_enabled", "relay_billing_supported", "relay_status", "relay_location",
    "relay_entry_city_id", "relay_ipv4", "relay_protocols", "relay_addon_price", "relay_currency", "status",
    "provisioning", "share_load", "connection_health", "split_exit", "operation", "is_ru_auto_pair_entry",
    "paired_exit_service_id", "entry_kind", "entry_free_forever", "entry_speed_limit_mbps", "entry_city",
    "entry_city_mode"};

// The comparison is exact, so a key that differs only in case counts as unknown and is carried
// over. A new field needs its key in kKnownKeys too, or the raw member also lands in otherMembers
// and writeRecord puts it back whenever it omits the field.
bool isKnownKey(std::string_view key) {
  for (std::string_view k : kKnownKeys) {
    if (k == key) return true;
  }
  return false;
}

// The member, or null when absent or JSON null.
const json::Json* member(const json::Json& object, const char* key) {
  // The result points into the object, so it may be used only while that object lives unchanged.
  // Treating null as absent here is what gives the readers below one rule for both.
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A string as it stands, any other value in its text form.
std::string textOf(const json::Json& value) {
  return value.is_string() ? value.get<std::string>() : json::valueText(value);
}

// The fallback stands in only for an absent or null member. An empty string is a value and is
// kept, so "vpn_tier": "" stays empty and does not become "personal".
std::string textMember(const json::Json& object, const char* key, std::string fallback = {}) {
  const json::Json* v = member(object, key);
  return v == nullptr ? std::move(fallback) : textOf(*v);
}

std::optional<std::string> optionalText(const json::Json& object, const char* key) {
  const json::Json* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  return textOf(*v);
}

// No conversion takes place: the text "true" and the number 1 both give false.
bool flagMember(const json::Json& object, const char* key) {
  const json::Json* v = member(object, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Unlike flagMember, this refuses a wrong type, and the exception ends the reading of the whole
// service. Absent and null still give the fallback.
bool strictBoolean(const json::Json& object, const char* key, bool fallback) {
  const json::Json* v = member(object, key);
  if (v == nullptr) return fallback;
  if (!v->is_boolean()) throw ActiveServiceFormatException(std::string("a service's ") + key + " is not a boolean");
  return v->get<bool>();
}

std::optional<std::int64_t> integerValue(const json::Json& value) {
  // The unsigned case has to come first, because is_number_integer is also true for unsigned
  // values and reading a large one as signed would change it. 9223372036854775808, one past
  // INT64_MAX, gives none.
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

// An integer as it stands, any other value's text form read as an integer.
std::optional<std::int64_t> looseInteger(const json::Json& object, const char* key) {
  const json::Json* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (std::optional<std::int64_t> i = integerValue(*v)) return i;
  if (v->is_number()) return std::nullopt;  // a fraction, or an integer past the range
  return text::integerText(textOf(*v));
}

// A text that is not empty after trimming, trimmed (and lower case when asked).
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& value, bool lower) {
  if (!value) return std::nullopt;
  std::string trimmed(text::trimUnicodeSpace(*value));
  if (trimmed.empty()) return std::nullopt;
  return lower ? text::asciiLower(trimmed) : trimmed;
}

// Stricter than optionalText: a number or boolean gives none instead of its text form, and so does
// a string of nothing but spaces.
std::optional<std::string> trimmedStringMember(const json::Json& object, const char* key, bool lower) {
  const json::Json* v = member(object, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return trimmedNonEmpty(v->get<std::string>(), lower);
}

// Elements that are not objects are skipped. An object without "lang" or "name" is kept with an
// empty text in that place.
std::vector<LocalizedName> names(const json::Json& object, const char* key) {
  std::vector<LocalizedName> out;
  const json::Json* v = member(object, key);
  if (v == nullptr || !v->is_array()) return out;
  for (const json::Json& element : *v) {
    if (!element.is_object()) continue;
    out.push_back({textMember(element, "lang"), textMember(element, "name")});
  }
  return out;
}

// The object entries of a protocol list; any other value gives none.
std::vector<json::Json> protocolEntries(const json::Json& object, const char* key) {
  std::vector<json::Json> out;
  const json::Json* v = member(object, key);
  if (v == nullptr || !v->is_array()) return out;
  for (const json::Json& element : *v) {
    if (element.is_object()) out.push_back(element);
  }
  return out;
}

// The result can be shorter than the entries, so an index into one list does not fit the other.
// The raw entry that failed stays in the fields and is still written to the record.
std::vector<ServiceProtocol> readProtocols(const std::vector<json::Json>& entries) {
  std::vector<ServiceProtocol> out;
  for (const json::Json& entry : entries) {
    try {
      out.push_back(ServiceProtocol::fromJson(entry));
    } catch (const ServiceProtocolFormatException&) {
      // One unreadable entry leaves the service and its other protocols usable.
    }
  }
  return out;
}

// "vpn_tier" is consulted only when "service_tier" is absent or null. An unknown "service_tier"
// gives personal without a look at "vpn_tier", and the match is exact, so "Free" gives personal as
// well.
ConsumerVpnTier tierOf(const json::Json& object) {
  const json::Json* v = member(object, "service_tier");
  if (v == nullptr) v = member(object, "vpn_tier");
  if (v == nullptr) return ConsumerVpnTier::personal;
  const std::string t = textOf(*v);
  if (t == "free") return ConsumerVpnTier::free;
  if (t == "shared") return ConsumerVpnTier::shared;
  return ConsumerVpnTier::personal;
}

std::string trimmedLower(std::string_view value) { return lowerCasedName(text::trimUnicodeSpace(value)); }

template <typename Options>
bool oneOf(std::string_view value, const Options& options) {
  for (std::string_view o : options) {
    if (value == o) return true;
  }
  return false;
}

// Whole region codes, compared with the full text and not as parts, since a code as short as "ru"
// also occurs inside other names such as "peru".
constexpr std::array<std::string_view, 10> kRussianRegions = {"ru",   "mow", "mow1", "mow2", "led",
                                                              "led1", "kaz", "kaz1", "ovb",  "ovb1"};
// Russian cities and the country's name, in English and Russian, as parts of a location text.
constexpr std::array<std::string_view, 10> kRussianPlaceWords = {
    "moscow",      "\u043c\u043e\u0441\u043a\u0432\u0430",
    "petersburg",  "\u043f\u0435\u0442\u0435\u0440\u0431\u0443\u0440\u0433",
    "kazan",       "\u043a\u0430\u0437\u0430\u043d\u044c",
    "novosibirsk", "\u043d\u043e\u0432\u043e\u0441\u0438\u0431\u0438\u0440\u0441\u043a",
    "russia",      "\u0440\u043e\u0441\u0441\u0438\u044f"};
// Compared with a whole country name, after trimming and lower-casing, so the entries here have to
// be lower case.
constexpr std::array<std::string_view, 4> kRussiaNames = {"russia", "\u0440\u043e\u0441\u0441\u0438\u044f",
                                                          "russian federation", "\u0440\u0444"};

// "tier" is deliberately looked up in the unread members: it is no field and not in kKnownKeys.
// Listing it there would keep it out of otherMembers, and isFree and isShared would stop seeing
// it.
std::string legacyTier(const json::Json& others) {
  const auto it = others.find("tier");
  if (it == others.end() || !it->is_string()) return {};
  return text::unicodeTrimmedAsciiLower(it->get<std::string>());
}

// Only none is left out. A text that is present but empty is written, so the two remain distinct
// when the record is read again.
void putOptional(json::Json& out, const char* key, const std::optional<std::string>& value) {
  if (value) out[key] = *value;
}

// For fields whose default is the empty text: leaving the key out reads back as the same value.
void putNonEmpty(json::Json& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

json::Json namesJson(const std::vector<LocalizedName>& list) {
  json::Json out = json::Json::array();
  for (const LocalizedName& n : list) out.push_back(n.toJson());
  return out;
}

// Composes the record from fields that build has already normalised. A key may be omitted only
// where its absence reads back as the same value, which is the rule to follow when adding a field.
json::Json writeRecord(const ActiveServiceFields& f) {
  json::Json out = json::Json::object();
  putOptional(out, "configuration_version", f.configurationVersion);
  if (f.configurationSummary) out["configuration_summary"] = true;
  // The resolved tier is written even if the input had none: a record with only "vpn_tier": "free"
  // gains "service_tier": "free".
  out["service_tier"] = std::string(wireName(f.serviceTier));
  if (f.freeDomesticPolicy) out["free_domestic_policy"] = f.freeDomesticPolicy->toJson();
  // Written as text even when the backend sent an integer: 42 becomes "42", which fromJson reads
  // as the same id.
  out["id"] = f.id;
  out["vpn_tier"] = f.vpnTier;
  out["split_tunneling"] = f.splitTunneling;
  if (!f.sharedAppPresets.empty()) {
    json::Json presets = json::Json::array();
    for (const AppRoutePreset& p : f.sharedAppPresets) presets.push_back(p.toJson());
    out["shared_app_presets"] = std::move(presets);
  }
  out["location"] = f.location;
  putOptional(out, "server_region", f.serverRegion);
  putNonEmpty(out, "flag", f.flag);
  if (!f.countryNames.empty()) out["country_names"] = namesJson(f.countryNames);
  if (!f.cityNames.empty()) out["city_names"] = namesJson(f.cityNames);
  putNonEmpty(out, "label", f.label);
  putOptional(out, "ipv4", f.ipv4);
  putOptional(out, "ipv6", f.ipv6);
  // The address-family switches are written whatever their value. "ipv4_enabled" depends on it:
  // its default is true, so an omitted false would come back as true.
  out["ipv6_available"] = f.ipv6Available;
  out["ipv4_disable_available"] = f.ipv4DisableAvailable;
  out["ipv4_enabled"] = f.ipv4Enabled;
  out["ipv6_enabled"] = f.ipv6Enabled;
  if (!f.dnsServers.empty()) out["dns_servers"] = f.dnsServers;
  putOptional(out, "config_base64", f.configBase64);
  putOptional(out, "qr_base64", f.qrBase64);
  if (!f.protocols.empty()) out["protocols"] = f.protocols;
  putOptional(out, "protocol_id", f.protocolId);
  putOptional(out, "selected_protocol_id", f.selectedProtocolId);
  out["date_renews"] = f.dateRenews;
  putNonEmpty(out, "paid_until", f.paidUntil);
  putNonEmpty(out, "billing_mode", f.billingMode);
  out["auto_renew"] = f.autoRenew;
  putNonEmpty(out, "billing_issue", f.billingIssue);
  putNonEmpty(out, "access_until", f.accessUntil);
  putNonEmpty(out, "trial_until", f.trialUntil);
  out["access"] = f.access;
  putOptional(out, "shared_by", f.sharedBy);
  // Zero stands for no share id, which is also what fromJson gives for an absent or unreadable
  // one.
  if (f.shareId != 0) out["share_id"] = f.shareId;
  putOptional(out, "corporate_organization_id", f.corporateOrganizationId);
  putOptional(out, "corporate_company_name", f.corporateCompanyName);
  out["relay_enabled"] = f.relayEnabled;
  out["relay_billing_supported"] = f.relayBillingSupported;
  putOptional(out, "relay_status", f.relayStatus);
  putOptional(out, "relay_location", f.relayLocation);
  putOptional(out, "relay_entry_city_id", f.relayEntryCityId);
  putOptional(out, "relay_ipv4", f.relayIpv4);
  if (!f.relayProtocols.empty()) out["relay_protocols"] = f.relayProtocols;
  putOptional(out, "relay_addon_price", f.relayAddonPrice);
  putOptional(out, "relay_currency", f.relayCurrency);
  if (f.provisioning) out["provisioning"] = f.provisioning->toJson();
  if (f.shareLoad) out["share_load"] = f.shareLoad->toJson();
  if (f.connectionHealth) out["connection_health"] = f.connectionHealth->toJson();
  if (f.splitExit) out["split_exit"] = f.splitExit->toJson();
  if (f.operation) out["operation"] = f.operation->toJson();
  if (f.isRuAutoPairEntry) out["is_ru_auto_pair_entry"] = true;
  if (f.pairedExitServiceId) out["paired_exit_service_id"] = *f.pairedExitServiceId;
  putOptional(out, "entry_kind", f.entryKind);
  if (f.entryFreeForever) out["entry_free_forever"] = true;
  if (f.entrySpeedLimitMbps) out["entry_speed_limit_mbps"] = *f.entrySpeedLimitMbps;
  putOptional(out, "entry_city", f.entryCity);
  putOptional(out, "entry_city_mode", f.entryCityMode);
  // Runs last so that a key already written from a field wins over a member of the same name,
  // which can occur when create is given such otherMembers.
  for (const auto& [key, value] : f.otherMembers.items()) {
    if (!out.contains(key)) out[key] = value;
  }
  return out;
}

}  // namespace

std::string_view wireName(ConsumerVpnTier tier) {
  switch (tier) {
    case ConsumerVpnTier::free: return "free";
    case ConsumerVpnTier::shared: return "shared";
    case ConsumerVpnTier::personal: return "personal";
  }
  // Reached only for a value outside the enumerators; such a value is written as the default tier.
  return "personal";
}

const std::string& ActiveService::valueOrEmpty(const std::optional<std::string>& text) {
  // Static because callers receive a reference: the empty text has to outlive the call, which a
  // local or temporary string would not.
  static const std::string empty;
  return text ? *text : empty;
}

std::shared_ptr<const ActiveService> ActiveService::fromJson(const json::Json& value) {
  return fromJson(value, currentWallInstant());
}

std::shared_ptr<const ActiveService> ActiveService::fromJson(const json::Json& v, time::MicroTime now) {
  if (!v.is_object()) throw ActiveServiceFormatException("a service is not a JSON object");
  ActiveServiceFields f;
  f.serviceTier = tierOf(v);
  if (const json::Json* policy = member(v, "free_domestic_policy")) f.freeDomesticPolicy = FreeDomesticPolicy::fromJson(*policy);
  f.vpnTier = textMember(v, "vpn_tier", "personal");
  f.configurationVersion = optionalText(v, "configuration_version");
  f.configurationSummary = flagMember(v, "configuration_summary");
  f.splitTunneling = flagMember(v, "split_tunneling");
  if (const json::Json* presets = member(v, "shared_app_presets"); presets != nullptr && presets->is_array()) {
    for (const json::Json& p : *presets) {
      // A preset that is skipped or fails to parse is lost from the rewritten record too, since
      // only parsed presets are written. Protocol entries differ: their raw objects are kept.
      if (!p.is_object()) continue;
      try {
        f.sharedAppPresets.push_back(AppRoutePreset::fromJson(p));
      } catch (const AppRoutePresetFormatException&) {
        // A shared preset this client cannot read routes nothing; the service stays readable.
      }
    }
  }
  const json::Json* id = member(v, "id");
  // The id is the one member a record cannot do without, as equality and hashing rest on it.
  // Fractions and booleans are refused, though textMember would turn them into text; the integer 0
  // is accepted as "0".
  if (id == nullptr || !(id->is_string() || id->is_number_integer()) || textOf(*id).empty()) {
    throw ActiveServiceFormatException("a service has no id");
  }
  f.id = textOf(*id);
  f.location = textMember(v, "location");
  // Only a string that is not empty counts here; a number is ignored instead of being read in its
  // text form.
  if (const json::Json* region = member(v, "server_region");
      region != nullptr && region->is_string() && !region->get_ref<const std::string&>().empty()) {
    f.serverRegion = region->get<std::string>();
  }
  f.flag = textMember(v, "flag");
  f.countryNames = names(v, "country_names");
  f.cityNames = names(v, "city_names");
  f.label = textMember(v, "label");
  f.ipv4 = optionalText(v, "ipv4");
  f.ipv6 = optionalText(v, "ipv6");
  f.ipv6Available = strictBoolean(v, "ipv6_available", false);
  f.ipv4DisableAvailable = strictBoolean(v, "ipv4_disable_available", false);
  f.ipv4Enabled = strictBoolean(v, "ipv4_enabled", true);
  f.ipv6Enabled = strictBoolean(v, "ipv6_enabled", false);
  if (const json::Json* dns = member(v, "dns_servers"); dns != nullptr && dns->is_array()) {
    for (const json::Json& server : *dns) f.dnsServers.push_back(textOf(server));
  }
  f.configBase64 = optionalText(v, "config_base64");
  f.qrBase64 = optionalText(v, "qr_base64");
  // Entries are kept as raw objects here and parsed in build, so services made by create get the
  // same treatment.
  f.protocols = protocolEntries(v, "protocols");
  f.protocolId = optionalText(v, "protocol_id");
  f.selectedProtocolId = optionalText(v, "selected_protocol_id");
  f.dateRenews = textMember(v, "date_renews");
  f.paidUntil = textMember(v, "paid_until");
  f.billingMode = textMember(v, "billing_mode");
  f.autoRenew = flagMember(v, "auto_renew");
  f.billingIssue = textMember(v, "billing_issue");
  f.accessUntil = textMember(v, "access_until");
  f.trialUntil = textMember(v, "trial_until");
  f.access = textMember(v, "access", "owner");
  f.corporateOrganizationId = optionalText(v, "corporate_organization_id");
  f.corporateCompanyName = optionalText(v, "corporate_company_name");
  f.sharedBy = optionalText(v, "shared_by");
  f.shareId = looseInteger(v, "share_id").value_or(0);
  f.relayEnabled = flagMember(v, "relay_enabled");
  f.relayBillingSupported = flagMember(v, "relay_billing_supported");
  f.relayStatus = optionalText(v, "relay_status");
  f.relayLocation = optionalText(v, "relay_location");
  f.relayEntryCityId = optionalText(v, "relay_entry_city_id");
  f.relayIpv4 = optionalText(v, "relay_ipv4");
  f.relayProtocols = protocolEntries(v, "relay_protocols");
  f.relayAddonPrice = optionalText(v, "relay_addon_price");
  f.relayCurrency = optionalText(v, "relay_currency");
  // "status" is read only to decide on the provisioning. It is not written back, but the decision
  // survives: an ended service is written without "provisioning", so the cached record needs no
  // status to read the same. A missing status is the empty text and ends nothing.
  const std::string status = text::unicodeTrimmedAsciiLower(textMember(v, "status"));
  const bool ended = status == "canceled" || status == "cancelled" || status == "terminated";
  if (const json::Json* p = member(v, "provisioning"); p != nullptr && !ended) f.provisioning = ServiceProvisioning::fromJson(*p, now);
  if (const json::Json* s = member(v, "share_load")) f.shareLoad = ShareLoad::fromJson(*s);
  if (const json::Json* h = member(v, "connection_health")) f.connectionHealth = ConnectionHealth::fromJson(*h);
  if (const json::Json* e = member(v, "split_exit")) f.splitExit = SplitExitStatus::fromJson(*e);
  if (const json::Json* o = member(v, "operation")) f.operation = ServiceOperation::fromJson(*o);
  f.isRuAutoPairEntry = flagMember(v, "is_ru_auto_pair_entry");
  // Absence has to stay distinct from any number here, as the predicates test only whether a
  // paired id is present. "share_id" above falls back to 0 instead.
  f.pairedExitServiceId = looseInteger(v, "paired_exit_service_id");
  f.entryKind = trimmedStringMember(v, "entry_kind", false);
  f.entryFreeForever = flagMember(v, "entry_free_forever");
  // Only a JSON integer sets the limit. The text "50" gives none, while looseInteger would hand it
  // to the text parser.
  if (const json::Json* limit = member(v, "entry_speed_limit_mbps")) f.entrySpeedLimitMbps = integerValue(*limit);
  f.entryCity = trimmedStringMember(v, "entry_city", true);
  f.entryCityMode = trimmedStringMember(v, "entry_city_mode", true);
  // Unknown members are copied as they are, null ones included, so that writeRecord can put them
  // back.
  for (const auto& [key, value] : v.items()) {
    if (!isKnownKey(key)) f.otherMembers[key] = value;
  }
  return build(std::move(f));
}

// Brings fields made in code to the state fromJson leaves them in, then joins the same path. The
// id is not checked here, so the caller has to supply it.
std::shared_ptr<const ActiveService> ActiveService::create(ActiveServiceFields fields) {
  fields.entryKind = trimmedNonEmpty(fields.entryKind, false);
  fields.entryCity = trimmedNonEmpty(fields.entryCity, true);
  fields.entryCityMode = trimmedNonEmpty(fields.entryCityMode, true);
  std::erase_if(fields.protocols, [](const json::Json& e) { return !e.is_object(); });
  std::erase_if(fields.relayProtocols, [](const json::Json& e) { return !e.is_object(); });
  // The later steps call find and items on otherMembers and write its keys into the record, which
  // needs an object; any other value is replaced by an empty one.
  if (!fields.otherMembers.is_object()) fields.otherMembers = json::Json::object();
  return build(std::move(fields));
}

// The shared last step of fromJson and create. Normalisation comes first because both the stored
// fields and the written record are taken from f, and they have to agree.
std::shared_ptr<const ActiveService> ActiveService::build(ActiveServiceFields f) {
  f.label = std::string(text::trimUnicodeSpace(f.label));
  f.access = text::unicodeTrimmedAsciiLower(f.access);
  // isCorporate asks only whether an organisation id is present. A blank one left in place would
  // make the service corporate, and with that a guest's service limited to one protocol.
  if (f.corporateOrganizationId && text::trimUnicodeSpace(*f.corporateOrganizationId).empty()) {
    f.corporateOrganizationId.reset();
  }
  // The constructor is private, so std::make_shared cannot reach it and the object is created with
  // new inside a member.
  std::shared_ptr<ActiveService> s(new ActiveService());
  s->_serviceProtocols = readProtocols(f.protocols);
  s->_relayServiceProtocols = readProtocols(f.relayProtocols);
  s->_renewalDate = f.dateRenews;
  // The older key fills only the derived renewal date. dateRenews stays empty, and "renewal_date"
  // itself is written back with the other unread members.
  if (s->_renewalDate.empty()) {
    const auto legacy = f.otherMembers.find("renewal_date");
    if (legacy != f.otherMembers.end() && !legacy->is_null()) s->_renewalDate = textOf(*legacy);
  }
  // Has to precede the move on the next line, which leaves f without dependable contents.
  s->_json = writeRecord(f);
  s->_f = std::move(f);
  return s;
}

// The signs are independent and one is enough: "service_tier": "personal" with "vpn_tier": "free"
// is still free. The older "tier" is compared trimmed and lower-cased, "vpn_tier" exactly as sent.
bool ActiveService::isFree() const {
  return _f.serviceTier == ConsumerVpnTier::free || _f.vpnTier == "free" || _f.id.starts_with("free:") ||
         legacyTier(_f.otherMembers) == "free";
}

bool ActiveService::isShared() const {
  return isSharedVpn() || _f.serviceTier == ConsumerVpnTier::shared || legacyTier(_f.otherMembers) == "shared";
}

bool ActiveService::isGuestTest() const {
  return _f.id.starts_with("nopay:") || _f.billingMode == "guest_test" || _f.billingMode == "nopay";
}

// On an unrestricted service the id is not looked at, so even an unknown protocol is allowed.
bool ActiveService::allowsVpnProtocol(std::string_view protocolId) const {
  if (!isShared() && !isFree() && !isCorporate()) return true;
  return text::unicodeTrimmedAsciiLower(protocolId) == "korvel-draxo";
}

bool ActiveService::enrollmentRequired() const {
  if (_f.id == "free:saved") return true;
  for (const ServiceProtocol& entry : _serviceProtocols) {
    // Only entries that parsed are searched. An entry without the artefact, with bad base64 or
    // with invalid UTF-8 is passed over, and the search goes on with the next.
    const std::optional<std::string> artefact = entry.firstArtefactByKeys({"config_json"});
    if (!artefact) continue;
    const std::optional<crypto::Bytes> bytes = crypto::base64Decode(text::trimUnicodeSpace(*artefact));
    if (!bytes) continue;
    const std::string decoded = crypto::toString(*bytes);
    if (!text::isValidUtf8(decoded)) continue;
    // The decoded text is searched, not parsed as JSON. It matches at any depth, with either no
    // space or one space after the colon.
    if (decoded.find("\"enrollment_required\":true") != std::string::npos ||
        decoded.find("\"enrollment_required\": true") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Tries the signs in turn, and the first match decides. A flag of another country does not end the
// search: region, names and location are still consulted.
bool ActiveService::isRussiaLocation() const {
  if (text::unicodeTrimmedAsciiLower(_f.flag) == "ru") return true;
  if (_f.serverRegion) {
    const std::string region = trimmedLower(*_f.serverRegion);
    // The prefixes admit numbered codes beyond the list, such as "mow7". "ru" comes only from the
    // list and so has to be the whole region.
    if (!region.empty() &&
        (oneOf(region, kRussianRegions) || region.starts_with("mow") || region.starts_with("led") ||
         region.starts_with("kaz") || region.starts_with("ovb"))) {
      return true;
    }
  }
  for (const LocalizedName& n : _f.countryNames) {
    const std::string name = trimmedLower(n.name);
    if (oneOf(name, kRussiaNames)) return true;
  }
  const std::string location = trimmedLower(_f.location);
  if (location.empty()) return false;
  if (oneOf(location, kRussianRegions)) return true;
  // Place names may be a part of the location, so a variant suffix does no harm: "moscow-2"
  // contains "moscow".
  for (std::string_view part : kRussianPlaceWords) {
    if (location.find(part) != std::string::npos) return true;
  }
  return false;
}

// Each test rules the service out, and the billing mode decides last. Services already in Russia
// or already tied to an entry or a paired exit are refused.
bool ActiveService::isEligibleForPaidRussianEntry() const {
  if (isGuest() || isFree() || isExternal() || isCorporate()) return false;
  if (isRussiaLocation() || _f.isRuAutoPairEntry) return false;
  if (_f.pairedExitServiceId) return false;
  if ((_f.entryKind && !text::trimUnicodeSpace(*_f.entryKind).empty()) || _f.entryFreeForever) return false;
  // billingMode is stored as sent, so it is normalised for this comparison. The prefix test
  // refuses "pair_entry" and any longer mode that begins with it.
  const std::string billing = text::unicodeTrimmedAsciiLower(_f.billingMode);
  return billing != "compensation" && !billing.starts_with("pair_entry");
}

// One sign is enough, and the last two carry no city text. A true result therefore does not
// promise that entryCity has a value.
bool ActiveService::hasPairedEntryCity() const {
  const auto notBlank = [](const std::optional<std::string>& t) { return t && !text::trimUnicodeSpace(*t).empty(); };
  return notBlank(_f.entryCityMode) || notBlank(_f.entryCity) || _f.isRuAutoPairEntry || _f.pairedExitServiceId;
}

}  // namespace korvel::app
