#pragma once

// HomeLayoutKeys: the keys of the views the home page measures (the ring's slot, the column
// under it, the cards that may sit under the ring, the banners, the status row and the
// protocol pill) and the connect button's focus (view/).

#include <memory>
#include <vector>

#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"

namespace korvel::app {

struct HomeLayoutKeys {
  // The connect button's focus.
  std::shared_ptr<toolkit::ui::FocusNode> _connectFocus =
      std::make_shared<toolkit::ui::FocusNode>(toolkit::ui::FocusNode::Options{.debugLabel = "Connect"});
  std::shared_ptr<const toolkit::ui::GlobalKey> _ringSlotKey = toolkit::ui::GlobalKey::make("ring slot");
  std::shared_ptr<const toolkit::ui::GlobalKey> _belowRingKey = toolkit::ui::GlobalKey::make("below ring");
  std::shared_ptr<const toolkit::ui::GlobalKey> _connectLabelKey = toolkit::ui::GlobalKey::make("connect label");
  std::shared_ptr<const toolkit::ui::GlobalKey> _belowRingNaturalKey =
      toolkit::ui::GlobalKey::make("below ring natural");
  std::shared_ptr<const toolkit::ui::GlobalKey> _belowRingCardsKey = toolkit::ui::GlobalKey::make("below ring cards");
  std::shared_ptr<const toolkit::ui::GlobalKey> _statusRowKey = toolkit::ui::GlobalKey::make("vpn status row");
  std::shared_ptr<const toolkit::ui::GlobalKey> _updateCardKey = toolkit::ui::GlobalKey::make("update card");
  std::shared_ptr<const toolkit::ui::GlobalKey> _inviteBannerKey = toolkit::ui::GlobalKey::make("invite banner");
  std::shared_ptr<const toolkit::ui::GlobalKey> _pairEntryCardKey = toolkit::ui::GlobalKey::make("pair entry card");
  std::vector<std::shared_ptr<const toolkit::ui::GlobalKey>> _underRingCardKeys;
  // The protocol pill's own key (the pill carries it); measured for the sheet's stops.
  std::shared_ptr<const toolkit::ui::GlobalKey> _protocolPillKey = toolkit::ui::GlobalKey::make("protocol pill");
  std::shared_ptr<const toolkit::ui::GlobalKey> _inviteStripKey = toolkit::ui::GlobalKey::make("invite strip");
  std::shared_ptr<const toolkit::ui::GlobalKey> _updateTopCardKey = toolkit::ui::GlobalKey::make("update top card");

  // Adds a card that may sit under the ring to _underRingCardKeys, once.
  void _registerUnderRingCard(const std::shared_ptr<const toolkit::ui::GlobalKey>& key);
};

}  // namespace korvel::app
