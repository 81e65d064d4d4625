#pragma once

// HomeRingFitState: how the ring is fitted above the sheet. The ring's natural and fitted
// sizes, the compact and tight layouts, the air trimmed above it and the settle passes of the
// fit, the fold, the room of the connect label and the invitation banner, and what the last
// build showed (view/home_ring_fit.cpp, view/home_page_view.cpp).

#include <optional>

namespace korvel::app {

struct HomeRingFitState {
  double _ringNaturalSize = 0;
  std::optional<double> _ringFitSize;
  bool _compactLayout = false;
  bool _tightLayout = false;
  double _ringAirTrim = 0;
  double _lastRingTop = -1;
  int _ringFitSettlePasses = 0;
  bool _ringAboveFold = false;
  bool _foldCompactTried = false;
  double _belowLabelSpacer = 0;
  bool _ringFitHold = false;
  double _inviteBannerRoom = 0;
  double _inviteBannerGap = 12;
  double _connectLabelHeight = 0;
  bool _connectLabelFits = true;
  std::optional<double> _ringBlockHeight;
  bool _ringFitScheduled = false;
  // What the last build showed: a home card, the business invitation strip.
  bool _homeCardShownLast = false;
  bool _invitationStripShown = false;
  // The design shows no connect label (the last build had none to show).
  bool _designHidesConnectLabel = false;
};

}  // namespace korvel::app
