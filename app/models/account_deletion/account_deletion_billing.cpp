/*
 * Turns the backend's billing answer into a value that can be shown even when parts of it are
 * unreadable. An unreadable answer gives the empty value, and an unreadable item costs only itself
 * and the claim to be whole.
 */
#include "app/models/account_deletion/account_deletion_billing.h"

#include <array>
#include <string_view>

namespace korvel::app {

namespace {

template <std::size_t N>
bool oneOf(const json::Json& object, const char* name, const std::array<std::string_view, N>& allowed) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return false;
  for (std::string_view a : allowed) {
    if (it->get_ref<const std::string&>() == a) return true;
  }
  return false;
}

}  // namespace

AccountDeletionBilling AccountDeletionBilling::fromJson(const json::Json& data) {
  static constexpr std::array<std::string_view, 3> providers = {"apple", "googleplay", "site"};
  static constexpr std::array<std::string_view, 3> renewals = {"on", "off", "unknown"};
  AccountDeletionBilling billing;
  if (!data.is_object()) return billing;
  auto list = data.find("subscriptions");
  // This return comes before "complete" is read, so a true flag without a list still counts as
  // incomplete. An empty list passes and may be complete.
  if (list == data.end() || !list->is_array()) return billing;
  auto complete = data.find("complete");
  billing.complete = complete != data.end() && complete->is_boolean() && complete->get<bool>();
  for (const json::Json& item : *list) {
    // The flag can only go down here. Two items of which one has the renewal "paused" give one
    // subscription and complete false, even if the backend sent true.
    if (!item.is_object() || !oneOf(item, "provider", providers) || !oneOf(item, "renewal", renewals)) {
      billing.complete = false;
      continue;
    }
    billing.subscriptions.push_back({item.at("provider").get<std::string>(), item.at("renewal").get<std::string>()});
  }
  return billing;
}

}  // namespace korvel::app
