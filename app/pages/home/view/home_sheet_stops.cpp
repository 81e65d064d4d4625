// The services sheet as the page builds it: its stops from the page's measurements, its
// reports of the collapsed block's and the list's heights and of the list's search, and the
// measuring of the edges the stops keep clear of.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/pages/home/state/home_page_state.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

// A box counts when it is laid out with a width and a height above 0.
std::optional<ui::Rect> counted(const std::shared_ptr<const ui::GlobalKey>& key) {
  if (!key) return std::nullopt;
  std::optional<ui::Rect> rect = key->currentGlobalRect();
  // Written as negations so that a NaN size is rejected as well.
  if (!rect || !(rect->width() > 0) || !(rect->height() > 0)) return std::nullopt;
  return rect;
}

}  // namespace

// Decides whether the collapsed stop is only the handle. The last case also asks for the card, so
// a _sheetHandleOnly left over after the card has gone has no effect here, even before the fit
// clears it.
bool HomePageState::_tvSheetHandleOnly() const {
  if (TvDevice::isOn() && _ringFit._homeCardShownLast) return true;
  if (_ringFit._ringFitHold) return true;
  return _sheet._sheetHandleOnly && _ringFit._homeCardShownLast;
}

double HomePageState::_collapsedBottomAir(double insets) const {
  // Before mounting there is no context to ask, so the height is taken as 0.
  const double screenHeight = mounted() ? ui::MediaQuery::sizeOf(const_cast<HomePageState*>(this)->context()).height : 0;
  return collapsedBottomAirFor(screenHeight, _ringFit._homeCardShownLast || _ringFit._invitationStripShown, insets);
}

ui::WidgetPtr HomePageState::_buildVpnSheet(ui::BuildContext& context, const ui::BoxConstraints& area,
                                            std::optional<double> fold, double bottomViewInset, double shellInset) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  // Each build queues a check, because a new collapsed stop can change whether the sheet covers
  // the cards without the controller moving.
  ui::WidgetsBinding::of(context).addPostFrameCallback([weak](ui::MonoTime) {
    if (auto page = _mountedPage(weak)) page->_onVpnSheetMoved();
  });
  // The build runs many times, but the listener is added once. Without the flag each rebuild would
  // add another.
  if (!_sheet._vpnSheetListening) {
    _sheet._vpnSheetListening = true;
    _sheet._vpnSheetController->addListener([weak] {
      if (auto page = _mountedPage(weak)) page->_onVpnSheetMoved();
    });
  }
  auto data = std::make_shared<VpnSheetData>(_vpnSheetData(context, bottomViewInset));
  data->onCollapsedHeight = [weak](double h) {
    if (auto page = _mountedPage(weak)) page->_onCollapsedHeight(h);
  };
  data->onContentHeight = [weak](double h) {
    if (auto page = _mountedPage(weak)) page->_onContentHeight(h);
  };
  data->onSearchActive = [weak](bool active) {
    if (auto page = _mountedPage(weak)) page->_onSearchActive(active);
  };

  const ui::MediaQueryData& media = ui::MediaQuery::of(context);
  const double insets = bottomViewInset + shellInset;
  const bool handleOnly = _tvSheetHandleOnly();
  // The stops are fractions of the area's height. Their inputs are measurements stored by earlier
  // frames, so a first build can run with some of them still missing and later reports correct the
  // stops.
  const VpnSheetStopSizes stops = vpnSheetStopsFor({.width = area.maxWidth,
                                                    .height = area.maxHeight,
                                                    .screenHeight = media.size.height,
                                                    .topInset = media.padding.top,
                                                    .insets = insets,
                                                    .handleOnly = handleOnly,
                                                    .collapsedBlockHeight = _sheet._collapsedBlockHeight,
                                                    .collapsedBottomAir = _collapsedBottomAir(insets),
                                                    .fold = fold,
                                                    .edges = _sheet._sheetEdges,
                                                    .gearDesign = isGearDesign(_design()),
                                                    .sheetTopOffset = _sheet._sheetTopOffset,
                                                    .tv = TvDevice::isOn(),
                                                    .contentHeight = _sheet._sheetContentHeight});
  // Kept before it is overwritten, to tell whether the sheet stood at the old stop. On the first
  // build it is empty and nothing follows.
  const std::optional<double> previousMin = _sheet._vpnSheetMinSize;
  _sheet._vpnSheetMinSize = stops.min;
  if (previousMin && std::abs(*previousMin - stops.min) > 0.005) {
    // The stop follow: a collapsed sheet (or one that had no room to open) goes with its stop.
    const double previousMax = _sheet._vpnSheetMaxSize;
    ui::WidgetsBinding::of(context).addPostFrameCallback([weak, previous = *previousMin, previousMax](ui::MonoTime) {
      auto page = _mountedPage(weak);
      if (!page) return;
      const auto& controller = page->_sheet._vpnSheetController;
      if (controller->isAttached() && page->_sheet._vpnSheetMinSize) {
        const double size = controller->size();
        // Examples with the stop going from 0.20 to 0.26: a sheet at 0.21 counts as collapsed and
        // jumps to 0.26, one opened to 0.60 stays. The second test covers a sheet whose old
        // minimum and maximum were the same, so that it could not have been opened.
        const bool collapsed = std::abs(size - previous) <= 0.02;
        const bool noRoom = previous >= previousMax - 0.005 && std::abs(size - previousMax) <= 0.02;
        if (collapsed || noRoom) controller->jumpTo(*page->_sheet._vpnSheetMinSize);
      }
      // The collapsed height limits the ring's room, so a moved stop needs a new fit.
      page->_scheduleRingFit();
    });
  }
  // The ring fit works in pixels: a stop of 0.2 in an area of 800 is 160.
  _sheet._homeSheetMinPx = stops.min * area.maxHeight;
  _sheet._vpnSheetMaxSize = stops.max;
  _sheet._vpnSheetMidSize = stops.mid;

  const bool cardShown = _ringFit._homeCardShownLast || _ringFit._invitationStripShown;
  return VpnSheet::create({.data = std::move(data),
                           .controller = _sheet._vpnSheetController,
                           .minSize = stops.min,
                           .maxSize = stops.max,
                           .midSize = stops.mid,
                           .focusNode = _sheet._vpnSheetFocus,
                           .onCollapsed =
                               [weak] {
                                 auto page = _mountedPage(weak);
                                 if (page && TvDevice::isOn() && page->_keys._connectFocus)
                                   page->_keys._connectFocus->requestFocus();
                               },
                           .onScrollController =
                               [weak](std::shared_ptr<ui::ScrollController> scroll) {
                                 // Uses a plain cast instead of _mountedPage, so the controller is
                                 // stored even while the page is not mounted. _jumpSheet and
                                 // _animateSheet use it to scroll the list to its top.
                                 if (auto page = std::static_pointer_cast<HomePageState>(weak.lock()))
                                   page->_sheet._homeSheetScroll = std::move(scroll);
                               },
                           .shellInset = shellInset,
                           .viewportHeight = area.maxHeight,
                           .handleOnly = handleOnly,
                           .cardShown = cardShown,
                           .onPointerMoved =
                               [weak] {
                                 auto page = _mountedPage(weak);
                                 // Once the user moves the sheet during a search, the height from
                                 // before it no longer applies. Forgetting it leaves the sheet
                                 // where the user put it when the search ends.
                                 if (page && page->_sheet._sheetSearchActive) page->_sheet._sheetPxBeforeSearch.reset();
                               }});
}

// Collects the edges afresh from the laid-out boxes, so a box that has gone leaves its edge empty
// instead of keeping an old value.
void HomePageState::_measureSheetStops() {
  SheetEdges edges;
  if (auto pill = counted(_keys._protocolPillKey)) {
    edges.pillTop = pill->top;
    edges.pillBottom = pill->bottom;
  }
  if (auto row = counted(_keys._statusRowKey)) edges.statusRowBottom = row->bottom;
  if (auto sheet = counted(_sheet._vpnSheetKey)) edges.sheetBottom = sheet->bottom;
  if (auto slot = counted(_keys._ringSlotKey)) {
    edges.ringSlotBottom = slot->bottom;
    edges.ringSlotTop = slot->top;
  }
  const std::optional<ui::Rect> block = counted(_keys._belowRingNaturalKey);
  // Without cards of at least 1 pixel, the block's bottom stands in for the edge where cards would
  // begin.
  if (auto cards = counted(_keys._belowRingCardsKey); cards && cards->height() >= 1) {
    edges.cardsTop = cards->top;
  } else if (block) {
    edges.cardsTop = block->bottom;
  }
  edges.underRingTop = edges.pillTop;
  edges.underRingBottom = edges.pillBottom;
  // The block can only extend the bottom edge, while a card may also set the top when there is no
  // pill. A pill from 500 to 540, a block ending at 600 and a card from 610 to 680 give 500 to
  // 680. Without the pill the top is 610.
  std::vector<std::pair<std::optional<ui::Rect>, bool>> entries{{block, true}};
  for (const auto& key : _keys._underRingCardKeys) entries.emplace_back(counted(key), false);
  for (const auto& [rect, isBlock] : entries) {
    if (!rect || rect->height() < 1) continue;
    edges.underRingBottom = edges.underRingBottom ? std::max(*edges.underRingBottom, rect->bottom) : rect->bottom;
    if (!edges.pillTop && !isBlock) {
      edges.underRingTop = edges.underRingTop ? std::min(*edges.underRingTop, rect->top) : rect->top;
    }
  }
  // The ring fit calls this in its passes, so unchanged edges must not cause a redraw.
  if (!edges.differsFrom(_sheet._sheetEdges)) return;
  update([this, edges] { _sheet._sheetEdges = edges; });
}

void HomePageState::_onCollapsedHeight(double height) {
  if (_sheet._collapsedBlockHeight && std::abs(height - *_sheet._collapsedBlockHeight) <= 1) return;
  // Taken before the update, since the rebuild replaces the stop. The callback then compares the
  // sheet with the old stop and moves it to the new one.
  const std::optional<double> remembered = _sheet._vpnSheetMinSize;
  update([this, height] { _sheet._collapsedBlockHeight = height; });
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak, remembered](ui::MonoTime) {
    auto page = _mountedPage(weak);
    if (!page || !page->_sheet._vpnSheetController->isAttached() || !page->_sheet._vpnSheetMinSize) return;
    const double size = page->_sheet._vpnSheetController->size();
    // A sheet the user opened stays where it is.
    if (remembered && size > *remembered + 0.02) return;
    page->_sheet._vpnSheetController->jumpTo(*page->_sheet._vpnSheetMinSize);
  });
}

void HomePageState::_onContentHeight(double height) {
  // Recorded even when the height is not applied below, because the end of a search needs the
  // latest report.
  _sheet._sheetContentHeightSeen = height;
  // The highest stop does not shrink while the user searches.
  if (_sheet._sheetSearchActive && _sheet._sheetContentHeight) return;
  if (_sheet._sheetContentHeight && std::abs(height - *_sheet._sheetContentHeight) <= 1) return;
  update([this, height] { _sheet._sheetContentHeight = height; });
}

void HomePageState::_onSearchActive(bool active) {
  if (active == _sheet._sheetSearchActive) return;
  update([this, active] { _sheet._sheetSearchActive = active; });
  const auto& controller = _sheet._vpnSheetController;
  if (active) {
    // The old height is remembered only if the sheet really has to grow. A search begun at the
    // highest stop leaves nothing to restore.
    if (controller->isAttached() && _sheet._vpnSheetMaxSize > controller->size() + 0.02) {
      // Kept in pixels and turned back into a fraction at the end, when the sheet's area may have
      // another height.
      _sheet._sheetPxBeforeSearch = controller->pixels();
      controller->animateTo(_sheet._vpnSheetMaxSize, 220ms, ui::Curves::easeOut).ignore();
    }
    return;
  }
  // Reading and clearing in one step means a remembered height is used for one search only.
  const std::optional<double> before = std::exchange(_sheet._sheetPxBeforeSearch, std::nullopt);
  if (before && controller->isAttached()) {
    // The stops may have changed during the search, so the old height is limited to the present
    // ones. The max keeps the upper bound from falling below the lower.
    const double size = std::clamp(controller->pixelsToSize(*before), _sheet._vpnSheetMinSize.value_or(0.0),
                                   std::max(_sheet._vpnSheetMaxSize, _sheet._vpnSheetMinSize.value_or(0.0)));
    controller->animateTo(size, 220ms, ui::Curves::easeOut).ignore();
  }
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  ui::WidgetsBinding::of(context()).addPostFrameCallback([weak](ui::MonoTime) {
    auto page = _mountedPage(weak);
    // A new search may have begun before this frame ended, and then the highest stop must stay as
    // it is. Otherwise the height held back during the search is applied now.
    if (!page || page->_sheet._sheetSearchActive || !page->_sheet._sheetContentHeightSeen) return;
    const double seen = *page->_sheet._sheetContentHeightSeen;
    if (page->_sheet._sheetContentHeight && std::abs(seen - *page->_sheet._sheetContentHeight) <= 1) return;
    page->update([&page, seen] { page->_sheet._sheetContentHeight = seen; });
  });
}

}  // namespace korvel::app
