#pragma once

// UpdateAvailableCard: the home banner's card for a newer release obtained outside the app
// (an app store, a test-build service, or the download page of our web site). A full-width
// card ("update-available-banner"): a system-update icon; the title "update_available_title"
// with the offer's label for the running version and, below it, the target's subtitle and a
// chevron; a close button ("update-available-dismiss") that runs the dismiss action. The rest
// of the card is one pressable area ("update-available-button") that records
// "update_prompt_accepted" and launches the offer.
//
//   UpdateAvailableCard::create({.offer = *state.offer, .clientVersion = ClientIdentity::version(),
//                                .onDismiss = close})
//   UpdateAvailableCard::launchOffer(*state.offer).ignore();   // the settings entry, on its own
//
// The card keeps no state of its own.

#include <functional>
#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct UpdateAvailableCardProps {
  toolkit::ui::KeyRef key;
  UpdateOffer offer;
  // The running client's version ("1.2.3+45").
  std::string clientVersion;
  std::function<void()> onDismiss;
};

class UpdateAvailableCard final
    : public toolkit::ui::PropsWidget<UpdateAvailableCard, toolkit::ui::StatelessWidget, UpdateAvailableCardProps> {
 public:
  static constexpr const char* kKey = "update-available-banner";
  static constexpr const char* kButtonKey = "update-available-button";
  static constexpr const char* kDismissKey = "update-available-dismiss";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // Opens the offer's link in an outside application. A download offer's link is the
  // platform's download page on our web site: it is re-based on the web site address
  // currently selected as reachable (that address and the link's path; the link's own
  // scheme, host, query and fragment are dropped), and used as it is when that fails. When a
  // test-build offer's link opens nothing, the test-build service's public page is opened
  // instead. Shows nothing; completes (never fails) when done.
  static toolkit::async::Future<void> launchOffer(const UpdateOffer& offer);

  // The subtitle key of an offer's target.
  static const char* subtitleKey(UpdateOfferTarget target);
};

}  // namespace korvel::app
