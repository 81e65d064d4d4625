#pragma once

// HomeUpdateBanner: the update banner at the bottom of the home screen. It follows the
// updater's state (AppUpdateFlow) and shows the step in force: a menu check's checking and
// up-to-date steps, an offer (a link card when it cannot be installed inside the app, else
// the status card with its actions), the download, the ready and installing steps and a
// failure. Automatic offers stay hidden while the server switch (UpdateAvailableBanner::
// serverEnabled) is off and once dismissed (for this banner's life, and across restarts
// through the stored dismissed version); closing a step hides it until the phase or the
// version changes. In TV mode the banner does nothing at all.
//
// The card stands over the whole screen, centred at the bottom, at most 560 wide and 16
// from each side, lifted by the reserved sheet height (a fifth of the height without one),
// 12 and the bottom lift; while `hidden` it stays built but is not shown. Each time the card
// comes or goes, onLayoutChange runs once after the frame.
//
//   HomeUpdateBanner::create({.bottomLift = lift, .reservedSheetHeight = reserved,
//                             .cardKey = _updateCardKey, .hidden = _sheetIsOpen(),
//                             .onLayoutChange = [weak] { ... ring fit ... }})

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "app/services/update/update_state.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct HomeUpdateBannerProps {
  toolkit::ui::KeyRef key;
  double bottomLift = 0;
  std::optional<double> reservedSheetHeight;
  toolkit::ui::KeyRef cardKey;
  bool hidden = false;
  std::function<void()> onLayoutChange;
};

class HomeUpdateBanner final
    : public toolkit::ui::PropsWidget<HomeUpdateBanner, toolkit::ui::StatefulWidget, HomeUpdateBannerProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// What a banner remembers while it lives, and its rules over a state.
struct UpdateBannerMemory {
  std::set<std::string> dismissedVersions;
  std::optional<std::string> closedStepKey;
  // The offer is dismissed for this banner: its version, or a newer one stored as dismissed.
  bool offerDismissed(const std::optional<UpdateOffer>& offer) const;
  // Whether the banner shows `state` (serverEnabled: the server switch).
  bool visible(const UpdateState& state, bool serverEnabled) const;
};

}  // namespace korvel::app
