#pragma once

// The plans a user may invite friends to: personal, shared, a choice of both, or free. A
// plan's name on the wire (and in element and translation keys) is its member's name.
//
//   inviteTariffName(InviteTariff::shared) == "shared";   inviteTariffNamed("free") == InviteTariff::free

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

enum class InviteTariff { personal, shared, choice, free };

std::string_view inviteTariffName(InviteTariff tariff);
std::optional<InviteTariff> inviteTariffNamed(std::string_view name);

// One plan as the invite settings offer it.
struct InviteTariffOption {
  InviteTariff tariff = InviteTariff::personal;
  // The cheapest monthly price, formatted with its currency and term.
  std::optional<std::string> price;
  // After the invitee discount; none without one.
  std::optional<std::string> promoPrice;
  bool available = false;
  bool comingSoon = false;

  bool operator==(const InviteTariffOption&) const = default;
};

}  // namespace korvel::app
