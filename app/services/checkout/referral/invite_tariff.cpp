/*
 * Maps invite plans to their wire names and back; the reverse lookup compares against
 * inviteTariffName, so the spellings live in one place.
 */
#include "app/services/checkout/referral/invite_tariff.h"

namespace korvel::app {

std::string_view inviteTariffName(InviteTariff tariff) {
  switch (tariff) {
    case InviteTariff::personal:
      return "personal";
    case InviteTariff::shared:
      return "shared";
    case InviteTariff::choice:
      return "choice";
    case InviteTariff::free:
      return "free";
  }
  return "personal";
}

std::optional<InviteTariff> inviteTariffNamed(std::string_view name) {
  // A new member must be added to this list as well, or its name is not recognised. The comparison
  // is exact: "Free" gives none.
  for (InviteTariff tariff : {InviteTariff::personal, InviteTariff::shared, InviteTariff::choice, InviteTariff::free}) {
    if (inviteTariffName(tariff) == name) return tariff;
  }
  return std::nullopt;
}

}  // namespace korvel::app
