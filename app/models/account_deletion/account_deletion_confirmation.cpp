#include "app/models/account_deletion/account_deletion_confirmation.h"

#include <array>
#include <utility>

namespace korvel::app {

namespace {

const json::Json* member(const json::Json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool textIs(const json::Json* value, std::string_view wanted) {
  return value && value->is_string() && value->get_ref<const std::string&>() == wanted;
}

std::optional<AccountDeletionMode> modeOf(const json::Json* value) {
  static const std::array<std::pair<std::string_view, AccountDeletionMode>, 6> modes = {{
      {"password", AccountDeletionMode::password},
      {"legacy_confirmation", AccountDeletionMode::legacyConfirmation},
      {"unavailable", AccountDeletionMode::unavailable},
      {"session_confirmation_required", AccountDeletionMode::sessionConfirmationRequired},
      {"identity_enrollment_required", AccountDeletionMode::identityEnrollmentRequired},
      {"provider_confirmation", AccountDeletionMode::providerConfirmation},
  }};
  if (!value || !value->is_string()) return std::nullopt;
  for (const auto& [text, mode] : modes) {
    if (value->get_ref<const std::string&>() == text) return mode;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AccountDeletionConfirmation> AccountDeletionConfirmation::fromJson(const json::Json& data) {
  if (!data.is_object()) return std::nullopt;
  const json::Json* provider = member(data, "registration_provider");
  if (!(textIs(provider, "regular") || textIs(provider, "google") || textIs(provider, "apple"))) return std::nullopt;
  AccountDeletionConfirmation c;
  c.provider = provider->get<std::string>();
  const bool regular = c.provider == "regular";

  const json::Json* confirmation = member(data, "deletion_confirmation");
  if (!confirmation) {
    c.mode = regular ? AccountDeletionMode::password : AccountDeletionMode::legacyConfirmation;
    return c;
  }
  if (!confirmation->is_object()) return std::nullopt;
  const json::Json* version = member(*confirmation, "version");
  if (!version || !version->is_number_integer() || version->get<long long>() != 1) return std::nullopt;
  const json::Json* grant = member(*confirmation, "grant_required");
  if (!grant || !grant->is_boolean()) return std::nullopt;
  const std::optional<AccountDeletionMode> mode = modeOf(member(*confirmation, "mode"));
  if (!mode) return std::nullopt;
  c.mode = *mode;
  c.grantRequired = grant->get<bool>();

  if (regular != (c.mode == AccountDeletionMode::password)) return std::nullopt;
  if (c.grantRequired &&
      (c.mode == AccountDeletionMode::password || c.mode == AccountDeletionMode::legacyConfirmation)) {
    return std::nullopt;
  }
  if (isBrowserMode(c.mode) && (!textIs(member(*confirmation, "transport"), "purpose_bound_browser") ||
                                !textIs(member(*confirmation, "proof"), "new_provider_authorization_response"))) {
    return std::nullopt;
  }
  return c;
}

}  // namespace korvel::app
