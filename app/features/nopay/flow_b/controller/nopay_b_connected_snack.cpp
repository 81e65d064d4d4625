/*
 * Upper-cases both country codes, decides once whether the exit differs from the plan, then picks
 * the message from that and the two pair flags. A changed exit outranks the pair messages, except
 * when a wanted pair came up single: that message then carries the wanted name too.
 */
#include "app/features/nopay/flow_b/controller/nopay_b_connected_snack.h"

#include "lib/text/ascii_case.h"

namespace korvel::app {

NopayBConnectedSnack nopayBConnectedSnack(const std::optional<NopayPickPlan>& plan, const NopayPlace& exit,
                                          bool pair) {
  using Kind = NopayBConnectedSnack::Kind;
  const bool pairWanted = plan && plan->pairFirst;
  std::optional<std::string> wanted;
  if (plan && plan->wantedCountry && !plan->wantedCountry->empty()) wanted = text::asciiUpper(*plan->wantedCountry);
  const std::string wantedName = plan ? plan->display : std::string();
  // An exit "de" matches a plan for "DE"; a missing code or name on either side counts as
  // unchanged.
  const bool exitChanged =
      wanted && !wantedName.empty() && !exit.country.empty() && text::asciiUpper(exit.country) != *wanted;

  NopayBConnectedSnack out;
  out.country = exit.countryName;
  if (!pair) {
    if (pairWanted) {
      out.kind = Kind::pairFailedSingle;
      if (exitChanged) out.wanted = wantedName;
    } else if (exitChanged) {
      out.kind = Kind::exitChanged;
      out.wanted = wantedName;
    }
    return out;
  }
  if (exitChanged) {
    out.kind = Kind::exitChanged;
    out.wanted = wantedName;
  } else if (!pairWanted) {
    out.kind = Kind::pairConnected;
  }
  return out;
}

}  // namespace korvel::app
