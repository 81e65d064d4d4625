/*
 * Reads which proof the backend wants before a deletion and refuses combinations that contradict
 * each other. The provider is settled first, because it decides both the fallback for an answer
 * without "deletion_confirmation" and which modes are allowed later. The fields are then checked
 * one at a time, and the rules that span several fields run last, on the filled value.
 */
#include "app/models/account_deletion/account_deletion_confirmation.h"

#include <array>
#include <utility>

#include "lib/json/members.h"

namespace korvel::app {

namespace {

std::optional<AccountDeletionMode> modeOf(const json::Json* value) {
  static const std::array<std::pair<std::string_view, AccountDeletionMode>, 6> modes = {{
      {"password", AccountDeletionMode::password},
      {"legacy_confirmation", AccountDeletionMode::legacyConfirmation},
      {"unavailable", AccountDeletionMode::unavailable},
      {"session_confirmation_required", AccountDeletionMode::sessionConfirmationRequired},
      {"identity_enrollment_required", AccountDeletionMode::identityEnrollmentRequired},
      {"provider_confirmation", AccountDeletionMode::providerConfirmation},
  }};
  // A missing member arrives as null and ends like an unknown text, with no mode.
  if (!value || !value->is_string()) return std::nullopt;
  for (const auto& [text, mode] : modes) {
    if (value->get_ref<const std::string&>() == text) return mode;
  }
  return std::nullopt;
}

}  // namespace

std::optional<AccountDeletionConfirmation> AccountDeletionConfirmation::fromJson(const json::Json& data) {
  if (!data.is_object()) return std::nullopt;
  const json::Json* provider = json::anyMember(data, "registration_provider");
  if (!(json::isText(provider, "regular") || json::isText(provider, "google") || json::isText(provider, "apple"))) return std::nullopt;
  AccountDeletionConfirmation c;
  c.provider = provider->get<std::string>();
  const bool regular = c.provider == "regular";

  const json::Json* confirmation = json::anyMember(data, "deletion_confirmation");
  // Only an absent member takes this fallback, which leaves grantRequired false. A member that is
  // present but malformed refuses the whole answer instead of falling back to a weaker proof.
  if (!confirmation) {
    c.mode = regular ? AccountDeletionMode::password : AccountDeletionMode::legacyConfirmation;
    return c;
  }
  if (!confirmation->is_object()) return std::nullopt;
  const json::Json* version = json::anyMember(*confirmation, "version");
  if (!version || !version->is_number_integer() || version->get<long long>() != 1) return std::nullopt;
  const json::Json* grant = json::anyMember(*confirmation, "grant_required");
  if (!grant || !grant->is_boolean()) return std::nullopt;
  const std::optional<AccountDeletionMode> mode = modeOf(json::anyMember(*confirmation, "mode"));
  if (!mode) return std::nullopt;
  c.mode = *mode;
  c.grantRequired = grant->get<bool>();

  // This refuses both mismatches at once: "google" with "password", and "regular" with any mode
  // other than "password".
  if (regular != (c.mode == AccountDeletionMode::password)) return std::nullopt;
  if (c.grantRequired &&
      (c.mode == AccountDeletionMode::password || c.mode == AccountDeletionMode::legacyConfirmation)) {
    return std::nullopt;
  }
  // The two extra members are looked at only for the browser modes; for the other modes their
  // absence or content does not matter.
  if (isBrowserMode(c.mode) && (!json::isText(json::anyMember(*confirmation, "transport"), "purpose_bound_browser") ||
                                !json::isText(json::anyMember(*confirmation, "proof"), "new_provider_authorization_response"))) {
    return std::nullopt;
  }
  return c;
}

}  // namespace korvel::app
