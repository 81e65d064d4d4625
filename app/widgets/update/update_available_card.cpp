#include "app/widgets/update/update_available_card.h"

#include "app/services/site/korvel_outbound_links.h"

namespace korvel::app {

toolkit::async::Future<bool> UpdateAvailableCard::launchOffer(const UpdateOffer& offer, const std::string&) {
  if (offer.link.empty()) return toolkit::async::makeReadyFuture(false);
  return launchUrl(offer.link, LaunchMode::externalApplication);
}

}  // namespace korvel::app
