// The ring fit: after each frame one pass measures the page and changes one thing (the air
// above the ring, the compact and tight layouts, the ring's largest size, the connect label,
// the cap of the block under the ring, the spacer below a fold, the sheet reduced to its
// handle), redrawing after each change, until a pass finds nothing to change.

#include <algorithm>
#include <cmath>

#include "app/pages/home/state/home_page_state.h"
#include "app/utils/navigation/fold_regions.h"
#include "app/utils/navigation/tv_device.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// A box is laid out when attached with a size; it shows when also above 0 high.
std::optional<ui::Rect> laidOut(const std::shared_ptr<const ui::GlobalKey>& key) {
  // A null key reads as not laid out. A box attached at zero height still returns its rect here,
  // so code that needs something visible goes through shows().
  return key ? key->currentGlobalRect() : std::nullopt;
}

std::optional<ui::Rect> shows(const std::shared_ptr<const ui::GlobalKey>& key) {
  auto rect = laidOut(key);
  return rect && rect->height() > 0 ? rect : std::nullopt;
}

}  // namespace

double HomePageState::_capsuleClearance(ui::BuildContext& context) const {
  // Other designs return 0, which drops out of the maximum taken in _airFloor. With a top inset of
  // 24 the capsule needs 60.
  return _design() == VpnStatusDesign::capsule ? ui::MediaQuery::paddingOf(context).top + 36 : 0;
}

double HomePageState::_gearClearance(ui::BuildContext& context) const {
  // A TV gets 0 even with a gear design. Elsewhere a top inset of 24 gives 64.
  return isGearDesign(_design()) && !TvDevice::isOn() ? ui::MediaQuery::paddingOf(context).top + 40 : 0;
}

double HomePageState::_airFloor(ui::BuildContext& context) const {
  // The largest need wins rather than the sum: a gear design with a top inset of 24 gives max(24,
  // 64, 0) = 64.
  return std::max({24.0, _gearClearance(context), _capsuleClearance(context)});
}

bool HomePageState::_shortRingScreen(ui::BuildContext& context) const {
  const ui::MediaQueryData& media = ui::MediaQuery::of(context);
  // A horizontal fold makes the screen count as short whatever its height. Without one, 699 is
  // short and 700 is not.
  return media.size.height < 700 || horizontalFoldOf(media.displayFeatures, media.size).has_value();
}

double HomePageState::_airMin(ui::BuildContext& context) const {
  double air = _design() == VpnStatusDesign::capsule ? 48 : 24;
  // The extra 40 applies only on a screen that is not short, so a capsule design that hides the
  // label asks for 88 there and 48 on a short one.
  if (_ringFit._designHidesConnectLabel && !_shortRingScreen(context)) air += 40;
  return air;
}

std::optional<double> HomePageState::_initialBlockCap(ui::BuildContext& context) const {
  const double screen = ui::MediaQuery::sizeOf(context).height;
  if (screen >= 700) return std::nullopt;
  // An estimate used before anything is measured. A 640 high screen with the 24 air and no strip
  // gives 640 - 96 - 24 - 80 - 8 = 432, and the strip lowers it to 368. The lower bound of 64
  // keeps the cap positive on very low screens.
  return std::max(64.0, screen - 96 - _airMin(context) - (_ringFit._invitationStripShown ? 64 : 0) - 80 - 8);
}

ui::WidgetPtr HomePageState::_blockViewport(ui::BuildContext& context, ui::WidgetPtr block) {
  // A cap set by the fit wins over the estimate. With neither, the block is built at its own
  // height and without a scroll view.
  const std::optional<double> cap = _ringFit._ringBlockHeight ? _ringFit._ringBlockHeight : _initialBlockCap(context);
  if (!cap) return ui::KeyedSubtree::create({.key = _keys._belowRingKey, .child = std::move(block)});
  return ui::ConstrainedBox::create(
      {.key = _keys._belowRingKey,
       .constraints = ui::BoxConstraints{.maxHeight = *cap},
       .child = ui::SingleChildScrollView::create({.child = std::move(block)})});
}

void HomePageState::_scheduleRingFit() {
  // Many calls before the next frame end up as one pass.
  if (_ringFit._ringFitScheduled || !mounted()) return;
  _ringFit._ringFitScheduled = true;
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding& binding = ui::WidgetsBinding::of(context());
  // The callback holds the page weakly, so a queued pass does not keep a closed page alive.
  binding.addPostFrameCallback([weak](ui::MonoTime) {
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (!page) return;
    // The flag is cleared before the fit runs, because the fit calls _scheduleRingFit itself to
    // ask for the next pass. Cleared afterwards, that request would be dropped and the chain would
    // stop after one change.
    page->_ringFit._ringFitScheduled = false;
    page->_fitRingAboveSheet();
    page->_syncSheetCoverState();
  });
  // A post-frame callback waits for a frame, so an otherwise idle page has to ask for one.
  binding.scheduleFrame();
}

// Most steps end with update, _scheduleRingFit and return, because the rects read at the top are
// stale once the layout changes. The steps run from the outer limits to the ring itself, so a
// later step can rely on the earlier ones having settled. The two updates that carry on, for the
// reserved room and for _ringAboveFold, store values this pass does not read again.
void HomePageState::_fitRingAboveSheet() {
  // 1. Only a mounted page whose ring slot, block and sheet area are laid out.
  if (!mounted()) return;
  const std::optional<ui::Rect> slot = laidOut(_keys._ringSlotKey);
  const std::optional<ui::Rect> block = laidOut(_keys._belowRingNaturalKey);
  const std::optional<ui::Rect> sheet = laidOut(_sheet._vpnSheetKey);
  if (!slot || !block || !sheet) return;
  ui::BuildContext& ctx = context();
  const ui::MediaQueryData& media = ui::MediaQuery::of(ctx);
  const bool tv = TvDevice::isOn();
  // 2. The sheet's edges.
  _measureSheetStops();
  const std::optional<ui::Rect> updateCard = laidOut(_keys._updateCardKey);
  // 3. A sheet reduced for a card that is gone.
  if (_sheet._sheetHandleOnly && (!_ringFit._homeCardShownLast || !updateCard)) {
    update([this] { _sheet._sheetHandleOnly = false; });
    _scheduleRingFit();
    return;
  }
  // 4. The cards above the sheet.
  double topEdge = 0;
  if (auto strip = shows(_keys._inviteStripKey)) topEdge = std::max(topEdge, strip->bottom);
  if (auto topCard = shows(_keys._updateTopCardKey)) topEdge = std::max(topEdge, topCard->bottom);
  // The half-pixel tolerance keeps rounding from starting another pass. Without either card
  // topEdge is 0, which takes back an earlier offset.
  if (std::abs(topEdge - _sheet._sheetTopOffset) >= 0.5) {
    update([this, topEdge] { _sheet._sheetTopOffset = topEdge; });
    _scheduleRingFit();
    return;
  }
  // 5. The room kept free for the collapsed sheet.
  if (!_sheet._sheetReservedPx || std::abs(_sheet._homeSheetMinPx - *_sheet._sheetReservedPx) > 1) {
    update([this] { _sheet._sheetReservedPx = _sheet._homeSheetMinPx; });
  }
  // 6. The invite banner.
  const std::optional<ui::Rect> invite = shows(_keys._inviteBannerKey);
  const double inviteRoom = invite ? invite->height() + 4 : 0;
  const double inviteGap = invite && updateCard && updateCard->height() > 0 && media.size.height < 700 ? 8 : 12;
  // The room is a measured value and gets a tolerance. The gap can only be 8 or 12, so it is
  // compared exactly.
  if (std::abs(inviteRoom - _ringFit._inviteBannerRoom) >= 1 || inviteGap != _ringFit._inviteBannerGap) {
    update([this, inviteRoom, inviteGap] {
      _ringFit._inviteBannerRoom = inviteRoom;
      _ringFit._inviteBannerGap = inviteGap;
    });
    _scheduleRingFit();
    return;
  }
  // 7. The connect label.
  double labelHeight = 0;
  // A hidden label counts as 0 here, while _connectLabelHeight keeps its last measured height.
  // Step 13 needs that height to decide whether the label can come back.
  if (_ringFit._connectLabelFits) {
    if (auto label = laidOut(_keys._connectLabelKey)) {
      _ringFit._connectLabelHeight = label->height();
      labelHeight = label->height();
    }
  }
  const double ringTop = slot->top;
  const double blockTop = block->top;
  const double blockHeight = block->height();
  // The smallest ring each layout accepts: 120 normally, 80 when compact, 64 when tight.
  const double floor = _ringFit._compactLayout ? (_ringFit._tightLayout ? 64 : 80) : 120;
  const double gap = _ringFit._compactLayout ? 4 : 8;
  // The collapsed height is used, not the sheet's present position, so opening the sheet does not
  // shrink the ring. A card or banner that starts higher then takes over as the limit.
  double sheetTop = sheet->bottom - _sheet._homeSheetMinPx;
  if (updateCard && updateCard->top < sheetTop) sheetTop = updateCard->top;
  if (invite && invite->top < sheetTop) sheetTop = invite->top;
  // 8. A horizontal fold.
  const std::optional<ui::Rect> fold = horizontalFoldOf(media.displayFeatures, media.size);
  bool foldFits = false;
  if (!fold) {
    _ringFit._foldCompactTried = false;
  } else {
    // With the fold at 420, the ring top at 100, a block of 180 and a label of 30 in it, the room
    // is 420 - 100 - 150 - 8 = 162, enough for the floor of 120.
    const double foldRoom = fold->top - ringTop - (blockHeight - labelHeight) - 8;
    // The compact layout is tried once per fold. The flag also stops step 10 from leaving it while
    // the block still does not fit above the fold, which would otherwise switch the layout back
    // and forth.
    if (foldRoom < 120 && !_ringFit._compactLayout && !_ringFit._foldCompactTried) {
      _ringFit._foldCompactTried = true;
      update([this] { _ringFit._compactLayout = true; });
      _scheduleRingFit();
      return;
    }
    foldFits = foldRoom >= floor;
    if (foldFits) sheetTop = std::min(sheetTop, fold->top);
  }
  if (foldFits != _ringFit._ringAboveFold) update([this, foldFits] { _ringFit._ringAboveFold = foldFits; });
  // The main column ends above the sheet, so the block under the ring stands on its edge.
  const double clearance = std::max(0.0, sheet->bottom - sheetTop);
  if (std::abs(clearance - _sheet._sheetClearance) >= 1) {
    update([this, clearance] { _sheet._sheetClearance = clearance; });
    _scheduleRingFit();
    return;
  }
  // 9. The room.
  const double room = sheetTop - ringTop - (blockHeight - labelHeight) - gap;
  if (!std::isfinite(room)) return;
  // 10. Layout mode.
  if (!_ringFit._compactLayout && room < 120) {
    update([this] { _ringFit._compactLayout = true; });
    _scheduleRingFit();
    return;
  }
  // Compact starts below 120 and ends at 220 or more. Between the two the present layout stays, so
  // the room gained by going compact does not at once undo it.
  if (_ringFit._compactLayout && room >= 220 && (!fold || foldFits || !_ringFit._foldCompactTried)) {
    update([this] {
      _ringFit._compactLayout = false;
      _ringFit._tightLayout = false;
    });
    _scheduleRingFit();
    return;
  }
  if (_ringFit._compactLayout && tv && !_ringFit._tightLayout && room < 79.5) {
    update([this] { _ringFit._tightLayout = true; });
    _scheduleRingFit();
    return;
  }
  // 11. Settling while the invite banner shows.
  if (invite) {
    // After a trim change these passes only count down while the layout comes to rest. The check
    // below then waits until the ring's top moves less than half a pixel between two passes.
    if (_ringFit._ringFitSettlePasses >= 1) {
      --_ringFit._ringFitSettlePasses;
      _ringFit._lastRingTop = ringTop;
      _scheduleRingFit();
      return;
    }
    if (std::abs(ringTop - _ringFit._lastRingTop) >= 0.5) {
      _ringFit._lastRingTop = ringTop;
      _scheduleRingFit();
      return;
    }
  }
  _ringFit._lastRingTop = ringTop;
  // 12. The air trim.
  const std::optional<ui::Rect> topCard = shows(_keys._updateTopCardKey);
  const double topCardEdge = topCard ? topCard->bottom + 4 - 64 : 0;
  // Without the invite banner the allowance is 0, so an earlier trim is taken back. With a minimum
  // air of 64, a floor of 24 and no top card, up to 40 may be trimmed.
  const double allowance = invite ? std::max(_airMin(ctx) - std::max(_airFloor(ctx), topCardEdge), 0.0) : 0.0;
  // The measured room already contains the present trim, so only the shortfall is added. A trim of
  // 10, a natural size of 220 and a room of 200 give 30. If the room grows to 230, the trim
  // returns to 0.
  const double trim =
      allowance == 0 ? 0 : std::clamp(_ringFit._ringAirTrim + (_ringFit._ringNaturalSize - room), 0.0, allowance);
  if (std::abs(trim - _ringFit._ringAirTrim) >= 1) {
    _ringFit._ringFitSettlePasses = 2;
    update([this, trim] { _ringFit._ringAirTrim = trim; });
    _scheduleRingFit();
    return;
  }
  if (!fold || foldFits) {
    // 13. The ring above the sheet.
    if (_ringFit._belowLabelSpacer != 0 || _ringFit._ringFitHold) {
      update([this] {
        _ringFit._belowLabelSpacer = 0;
        _ringFit._ringFitHold = false;
      });
      _scheduleRingFit();
      return;
    }
    const bool ringShort = room < floor - 0.5;
    // This comes after the compact layout has failed to make enough room. A TV is left out because
    // _tvSheetHandleOnly already reduces the sheet there while a home card shows.
    if (ringShort && _ringFit._compactLayout && _ringFit._homeCardShownLast && updateCard && !tv &&
        !_sheet._sheetHandleOnly) {
      // Read before the update, because the rebuild stores the new stop in the same field.
      const std::optional<double> remembered = _sheet._vpnSheetMinSize;
      update([this] { _sheet._sheetHandleOnly = true; });
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      ui::WidgetsBinding::of(ctx).addPostFrameCallback([weak, remembered](ui::MonoTime) {
        auto page = _mountedPage(weak);
        if (!page) return;
        const auto& controller = page->_sheet._vpnSheetController;
        if (controller->isAttached() && remembered && page->_sheet._vpnSheetMinSize) {
          const double size = controller->size();
          // Only a sheet still standing at its old stop follows. With an old stop of 0.22 and a
          // new one of 0.06, a sheet at 0.22 jumps down and one opened to 0.60 stays.
          if (std::abs(size - *remembered) < 0.02 && size > *page->_sheet._vpnSheetMinSize + 0.005) {
            controller->jumpTo(*page->_sheet._vpnSheetMinSize);
          }
        }
        page->_scheduleRingFit();
      });
      return;
    }
    // A short ring keeps its floor: the block under it gets what is left between the
    // floor's bottom and the sheet, and scrolls. (Measured from the block's own top, the
    // block would keep the room it had already taken from the ring.)
    const std::optional<double> cap =
        ringShort ? std::optional<double>(std::max(64.0, sheetTop - gap - (ringTop + floor))) : std::nullopt;
    // Comparing has_value first makes the dereference on the next line valid: if cap is set there,
    // _ringBlockHeight is set too.
    if (cap.has_value() != _ringFit._ringBlockHeight.has_value() ||
        (cap && std::abs(*cap - *_ringFit._ringBlockHeight) >= 1)) {
      update([this, cap] { _ringFit._ringBlockHeight = cap; });
      _scheduleRingFit();
      return;
    }
    // The label stays only if the ring keeps 120 beside it. With a label of 30, a room of 150
    // leaves exactly 120 and keeps it, while a room of 140 drops it and gives the ring all 140.
    // Since room does not count the label, dropping it does not by itself reverse the choice.
    const bool labelStays = room - _ringFit._connectLabelHeight >= 120;
    const double ringRoom = labelStays ? room - _ringFit._connectLabelHeight : room;
    if (labelStays == _ringFit._connectLabelFits && _ringFit._ringFitSize &&
        std::abs(*_ringFit._ringFitSize - ringRoom) < 1)
      return;
    // The last values of this branch, so no further pass is queued.
    update([this, ringRoom, labelStays] {
      _ringFit._ringFitSize = ringRoom;
      _ringFit._connectLabelFits = labelStays;
    });
    return;
  }
  // 14. A fold the block cannot clear: the ring above it, the block below it.
  const double foldRingRoom = fold->top - 4 - ringTop;
  const double ringSize = std::max(floor, std::min(_ringFit._ringNaturalSize, foldRingRoom));
  // Pushes the block past the fold. With the ring top at 120, a ring of 220 and the fold ending at
  // 430, the spacer is 434 - 340 = 94. It must settle before blockRoom is taken from the block's
  // top.
  const double spacer = std::max(fold->bottom + 4 - (ringTop + ringSize), 0.0);
  if (std::abs(spacer - _ringFit._belowLabelSpacer) >= 1) {
    update([this, spacer] { _ringFit._belowLabelSpacer = spacer; });
    _scheduleRingFit();
    return;
  }
  const double blockRoom = sheetTop - gap - blockTop;
  const std::optional<double> cap =
      blockHeight > blockRoom + 0.5 ? std::optional<double>(std::max(blockRoom, 64.0)) : std::nullopt;
  // Before the block is capped, the hold reduces the sheet to its handle through
  // _tvSheetHandleOnly. The next pass caps the block only if that did not free enough room.
  if (cap && !_ringFit._ringFitHold && _ringFit._homeCardShownLast) {
    update([this] { _ringFit._ringFitHold = true; });
    _scheduleRingFit();
    return;
  }
  if (cap.has_value() != _ringFit._ringBlockHeight.has_value() ||
      (cap && std::abs(*cap - *_ringFit._ringBlockHeight) >= 1)) {
    update([this, cap] { _ringFit._ringBlockHeight = cap; });
    _scheduleRingFit();
    return;
  }
  if (_ringFit._ringFitSize && std::abs(*_ringFit._ringFitSize - foldRingRoom) < 1) return;
  update([this, foldRingRoom] { _ringFit._ringFitSize = foldRingRoom; });
}

}  // namespace korvel::app
