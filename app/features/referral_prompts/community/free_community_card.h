#pragma once

// FreeCommunityCard: the card in the home screen's service sheet that invites a user on a
// connected free-tier service to the product's community channel or to invite friends. It
// turns up at most once a week per account owner and not for 30 days after "hide"
// (CommunityCardMarks); it decides once, when it starts, and acts only while it is current:
// shown, its account still signed in, its service id beginning "free:" and being the
// connection controller's active service.
//
//   FreeCommunityCard::create({.key = ValueKey::make("free-community-" + id), .serviceId = id})
//
// Its buttons: the community channel (event "free_community_click" target "telegram"),
// invite (copies the account's own referral link, then "free_community_link_copied") and
// hide (FreeCommunityPanel's three).

#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct FreeCommunityCardProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
};

class FreeCommunityCard final
    : public toolkit::ui::PropsWidget<FreeCommunityCard, toolkit::ui::StatefulWidget, FreeCommunityCardProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
