/*
 * Builds the upgrade addresses from either the link's own address or the order hand-off. Both
 * paths go through withQueryFieldsSet, where keepExisting decides whether a field already in the
 * query wins or is replaced.
 */
#include "app/services/client_link/upgrade/rire_upgrade_address.h"

#include <algorithm>

#include "app/services/checkout/entry/order_handoff.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"

namespace korvel::app {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const Fields kMultiRouteFields = {{"multi_route", "x2"}, {"multi_route_x2", "1"}};

}  // namespace

std::string withQueryFieldsSet(std::string_view address, const Fields& fields, bool keepExisting) {
  std::string_view rest = address;
  std::string fragment;
  // The fragment is cut off first, so a question mark after the hash is not taken for the start of
  // the query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = std::string(rest.substr(hash));
    rest = rest.substr(0, hash);
  }
  std::string base(rest);
  Fields query;
  if (const std::size_t mark = base.find('?'); mark != std::string::npos) {
    query = text::queryFields(std::string_view(base).substr(mark + 1));
    base.resize(mark);
  }
  auto named = [](const std::string& name) {
    // The predicate refers to the name without copying it, so it must be used while the field is
    // alive.
    return [&name](const std::pair<std::string, std::string>& f) { return f.first == name; };
  };
  for (const auto& field : fields) {
    const bool present = std::any_of(query.begin(), query.end(), named(field.first));
    if (present && keepExisting) continue;
    // Removes every field of that name, so duplicates collapse into the one appended at the end:
    // a=1&b=2&a=3 with a=4 becomes b=2&a=4.
    if (present) std::erase_if(query, named(field.first));
    query.push_back(field);
  }
  return text::withQuery(std::move(base), query) + fragment;
}

std::string rireServerUpgradeAddress(std::string_view upgradeCheckoutUrl, bool multiRoute) {
  const std::string trimmed(text::trimUnicodeSpace(upgradeCheckoutUrl));
  if (!multiRoute || !text::Url::parse(trimmed)) return trimmed;
  return withQueryFieldsSet(trimmed, kMultiRouteFields, /*keepExisting=*/true);
}

std::string rireHandoffUpgradeAddress(std::string_view languageCode, const std::optional<std::string>& serviceId,
                                      bool multiRoute) {
  const std::string handoff = buildOrderHandoffUrl(languageCode, "personal");
  Fields fields;
  if (serviceId) {
    const std::string id(text::trimUnicodeSpace(*serviceId));
    // An id of spaces alone counts as none and adds no empty field.
    if (!id.empty()) fields.emplace_back("service_id", id);
  }
  if (multiRoute) fields.insert(fields.end(), kMultiRouteFields.begin(), kMultiRouteFields.end());
  return withQueryFieldsSet(handoff, fields, /*keepExisting=*/false);
}

}  // namespace korvel::app
