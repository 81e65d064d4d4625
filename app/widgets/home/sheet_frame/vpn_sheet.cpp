// The services sheet: the toolkit's draggable sheet with the page's stops, the collapsed block
// measured for the page, the grouped list, the panel around it and the drag island on top.

#include "app/widgets/home/sheet_frame/vpn_sheet.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/widgets/home/sheet/vpn_routes_list.h"
#include "app/widgets/home/sheet/vpn_sheet_data.h"
#include "app/widgets/home/sheet_frame/report_height.h"
#include "app/widgets/home/sheet_frame/vpn_sheet_stops.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/input/listener_ignore_pointer.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;

namespace {

// The selected service's place as the collapsed block's heading, named as its row names it:
// the country and city in the current language (a free service whose record names none reads
// the free label).
std::string activeHeading(const ActiveService& service, const toolkit::l10n::Localizations& texts) {
  return vpnPlaceOf(service, texts).title();
}

constexpr ui::Color kPanelFill{0xFF0E1729};
constexpr ui::Color kPanelBorder{0xFF26344F};
constexpr double kPanelRadius = 20;
// Taller than the corners and the blur reach, shorter than any collapsed panel.
constexpr double kShadowBand = 48;

// The box sets neither width nor height. It exists to put a findable key on a child that has none
// of its own.
ui::WidgetPtr key(const char* name, ui::WidgetPtr child) {
  return ui::SizedBox::create({.key = ui::ValueKey<std::string>::make(name), .child = std::move(child)});
}

// The clip, the fill, the border and the shadow all take their shape from here, so their curves
// coincide. Changing the radius in one of them alone would leave a gap or an overhang at the
// corners.
ui::BorderRadiusGeometry topCorners() {
  return ui::BorderRadiusGeometry(
      ui::BorderRadius::only({.topLeft = ui::Radius::circular(kPanelRadius), .topRight = ui::Radius::circular(kPanelRadius)}));
}

ui::BoxDecoration panelDecoration() {
  return {.color = kPanelFill,
          .border = ui::Border::all(ui::BorderSide{.color = kPanelBorder, .width = 1.35}),
          .borderRadius = topCorners()};
}

// The border again, drawn over the content so rows never paint across it.
ui::WidgetPtr panelBorder() {
  // This layer is stretched over the entire panel. Without IgnorePointer it would lie between the
  // finger and the rows, header and filter beneath it.
  return ui::IgnorePointer::create({.child = ui::DecoratedBox::create(
                                        {.decoration = ui::BoxDecoration{
                                             .border = ui::Border::all(ui::BorderSide{.color = kPanelBorder, .width = 1.35}),
                                             .borderRadius = topCorners()}})});
}

// The one drag of an island under way (only one sheet exists).
std::optional<double>& islandDragStart() {
  // Empty between drags. The drag start handler fills it with the size at that moment, and
  // _snapNearest reads it and then clears it. Being static, it survives a rebuild of the island in
  // mid-drag, but two sheets would share it.
  static std::optional<double> start;
  return start;
}

// Hidden (state kept) while the sheet stands at most 0.005 above its collapsed stop.
struct HideWhenCollapsedProps {
  ui::KeyRef key;
  std::shared_ptr<ui::DraggableScrollableController> controller;
  // The collapsed stop as a share of the height, in the same unit as the controller's size.
  double minSize = 0;
  ui::WidgetPtr child;
};

class HideWhenCollapsed final : public ui::PropsWidget<HideWhenCollapsed, ui::StatefulWidget, HideWhenCollapsedProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// Follows the sheet's size by listening to the controller: each notification triggers a rebuild,
// and build() compares the current size with the stop. The listener must always sit on the
// controller of the current widget, which is why it is moved when the controller changes and
// removed on disposal.
class HideWhenCollapsedState final : public ui::State<HideWhenCollapsed> {
 public:
  void initState() override { listen(); }
  void didUpdateWidget(const HideWhenCollapsed& old) override {
    // Compared by pointer, so an ordinary rebuild with the same controller keeps its listener. On
    // a swap the old controller has to be passed in, since widget() already returns the new one.
    if (old.props.controller != widget().props.controller) {
      unlisten(old.props.controller);
      listen();
    }
  }
  void dispose() override { unlisten(widget().props.controller); }
  ui::WidgetPtr build(ui::BuildContext&) override {
    const auto& p = widget().props;
    // A missing or unattached controller counts as collapsed, and the test for it comes before
    // size() is read. With minSize 0.3, a size of 0.304 hides the child and 0.31 shows it.
    const bool collapsed = !p.controller || !p.controller->isAttached() || p.controller->size() <= p.minSize + 0.005;
    // maintainState keeps the child's element and state alive while hidden. Its space is not kept,
    // which lets the collapsed block shrink to the strip in handle-only mode.
    return ui::Visibility::create({.visible = !collapsed, .maintainState = true, .child = p.child});
  }

 private:
  void listen() {
    const auto& controller = widget().props.controller;
    // Without a controller nothing is registered, and build() keeps the child hidden until an
    // update brings one.
    if (!controller) return;
    // The controller stores the callback and may outlive this state. A weak pointer keeps the
    // callback from prolonging the state's life, and the mounted() check covers a state that still
    // exists but has left the tree.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = controller->addListener([weak] {
      if (auto state = std::static_pointer_cast<HideWhenCollapsedState>(weak.lock()); state && state->mounted()) {
        // No field changes here. The empty update just requests a rebuild, in which build() reads
        // the new size from the controller.
        state->setState({});
      }
    });
  }
  void unlisten(const std::shared_ptr<ui::DraggableScrollableController>& controller) {
    if (controller && _listener) controller->removeListener(*_listener);
    // Clearing the id makes a second call harmless and keeps an id of one controller from being
    // used on the next.
    _listener.reset();
  }
  // Set only while a listener is registered. The id is meaningful just for the controller that
  // issued it.
  std::optional<ui::DraggableScrollableController::ListenerId> _listener;
};

std::shared_ptr<ui::StateBase> HideWhenCollapsed::createState() const {
  return std::make_shared<HideWhenCollapsedState>();
}

// The sheet's size lives in the controller and not here. Taps, remote activation, island drags and
// row choices all end in a call on that controller, and the size in turn decides where the next
// toggle or snap goes. The state itself keeps only the list of intermediate snap sizes. Every
// callback it gives away holds it weakly and checks that it is still there before acting.
class VpnSheetState final : public ui::State<VpnSheet> {
 public:
  // Must run before the first build, which passes _snapSizes to the sheet.
  void initState() override { _syncSnapSizes(); }
  void didUpdateWidget(const VpnSheet&) override { _syncSnapSizes(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const VpnSheetProps& p = widget().props;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The listener surrounds the whole sheet, so it hears of movement over the list and the island
    // alike. It only passes the news on and moves nothing itself.
    return ui::Listener::create(
        {.onPointerMove =
             [weak](const ui::PointerEvent& event) {
               auto state = std::static_pointer_cast<VpnSheetState>(weak.lock());
               // The limit applies to each move event separately: sideways movement and steps
               // under one pixel vertically are not reported, and small steps are not added up.
               if (!state || !state->mounted() || std::abs(event.delta.dy) < 1) return;
               // Read from the widget when the event arrives, so the callback of the latest props
               // is used even if the page has rebuilt since this closure was made.
               if (const auto& moved = state->widget().props.onPointerMoved) moved();
             },
         .behavior = ui::HitTestBehavior::translucent,
         .child = ui::DraggableScrollableSheet::create(
             {.key = ui::ValueKey<std::string>::make("vpn-sheet"),
              .initialChildSize = p.minSize,
              .minChildSize = p.minSize,
              .maxChildSize = std::max(p.maxSize, p.minSize),
              .expand = false,
              .snap = true,
              .snapSizes = _snapSizes.value_or(std::vector<double>{}),
              .controller = p.controller,
              .builder = [weak](ui::BuildContext& context, std::shared_ptr<ui::ScrollController> scroll) {
                // The builder can run after the state has gone. It then yields an empty box, as
                // _content needs a live widget and its props.
                auto state = std::static_pointer_cast<VpnSheetState>(weak.lock());
                return state ? state->_content(context, std::move(scroll)) : ui::SizedBox::create({});
              }})});
  }

 private:
  // True if there is a middle stop clearly below the top. With maxSize 0.9, a midSize of 0.6
  // counts, while 0.897 does not because 0.9 is not above 0.902. The margin has to agree with the
  // one in vpnSheetStops, or the list's own snapping and the island's would stop at different
  // places.
  bool _twoStops() const {
    const VpnSheetProps& p = widget().props;
    return p.midSize && p.maxSize > *p.midSize + 0.005;
  }

  // Only the middle stop is listed, as the collapsed and top sizes reach the sheet through
  // minChildSize and maxChildSize. Runs on every props change, so a middle stop that appears,
  // moves or vanishes is picked up before the next build.
  void _syncSnapSizes() {
    if (!_twoStops()) {
      _snapSizes.reset();
      return;
    }
    const double mid = *widget().props.midSize;
    // An unchanged middle stop leaves the existing list alone. The comparison is exact, so even a
    // tiny change replaces it.
    if (_snapSizes && _snapSizes->size() == 1 && (*_snapSizes)[0] == mid) return;
    _snapSizes = std::vector<double>{mid};
  }

  // Builds everything inside the draggable area. The island stands on top and the panel below
  // takes the remaining height. The panel holds one scrolling list whose leading items are the
  // collapsed block, the extras on very short screens and the active controls. The scroll
  // controller supplied by the sheet must be the one given to that list, because it ties scrolling
  // to the sheet's movement.
  ui::WidgetPtr _content(ui::BuildContext& context, std::shared_ptr<ui::ScrollController> scroll) {
    const VpnSheetProps& p = widget().props;
    // Called on each run of the builder, so the page can receive the same controller repeatedly
    // and must accept that.
    if (p.onScrollController) p.onScrollController(scroll);
    const double screenHeight = ui::MediaQuery::sizeOf(context).height;
    // Below 700 px, or with the card shown, the list header leaves the collapsed block. A 720 px
    // screen keeps it there, a 650 px one does not, and neither does a 720 px one with the card.
    const bool compact = screenHeight < 700 || p.cardShown;
    // Anything below 600 is also below 700, so a very short screen is always compact as well.
    const bool veryShort = screenHeight < 600;
    // Stands in when the page has no data yet, so the code below needs no null checks. It dies
    // with this call, so closures that run later must copy what they need and not refer to data.
    const VpnSheetData empty;
    const VpnSheetData& data = p.data ? *p.data : empty;
    const bool oneRoute = data.services.size() == 1;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // One entry point for the header, the strip, the rows and the island. It carries the scroll
    // controller along because collapsing also rewinds the list. The flag is false for a tap and
    // true for a remote activation, which walks through the stops.
    auto toggle = [weak, scroll](bool step) {
      if (auto state = std::static_pointer_cast<VpnSheetState>(weak.lock()); state && state->mounted()) {
        state->_toggle(scroll, step);
      }
    };

    // The collapsed block.
    ui::WidgetList inner;
    // The same widgets are removed from the list's copy of the data further down. The two
    // conditions must stay in step, or the header would appear twice or not at all.
    if (!compact) inner.insert(inner.end(), data.listHeader.begin(), data.listHeader.end());
    inner.insert(inner.end(), data.notices.begin(), data.notices.end());
    // On a tall sheet the list header (with the full source filter) stands in the collapsed
    // block already; otherwise the header row carries the compact filter.
    inner.push_back(_activeHeader(data, p.handleOnly, compact ? data.headerFilter : nullptr, [toggle] { toggle(false); }));
    inner.push_back(ui::SizedBox::create({}));
    // The complement of the veryShort branch below, so the extras are built in one place or the
    // other and never in both. Here they count towards the reported collapsed height; there they
    // do not.
    if (!veryShort && !data.activeExtras.empty()) {
      inner.push_back(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                          .children = data.activeExtras}));
    }
    inner.push_back(key("vpn-sheet-a-bottom-air", ui::SizedBox::create({})));
    ui::WidgetPtr innerColumn = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                    .children = std::move(inner)});
    ui::WidgetList collapsedChildren;
    // The strip stays outside the hiding wrapper. While collapsed it is then the only part with
    // any height, which makes it both the measured block and the target for the tap that opens the
    // sheet.
    if (p.handleOnly) {
      collapsedChildren.push_back(_handle([toggle] { toggle(false); }));
      innerColumn = HideWhenCollapsed::create({.controller = p.controller, .minSize = p.minSize, .child = innerColumn});
    }
    collapsedChildren.push_back(std::move(innerColumn));
    // Only the widgets inside this wrapper determine the height sent to the page. Anything meant
    // to be visible while collapsed belongs in here; anything appended to leading afterwards is
    // reached by opening the sheet.
    ui::WidgetPtr collapsed = ReportHeight::create(
        {.key = ui::ValueKey<std::string>::make("vpn-sheet-a-collapsed"),
         .onHeight = data.onCollapsedHeight,
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                      .children = std::move(collapsedChildren)})});

    // The collapsed block must come first, since the collapsed sheet shows the start of the list.
    ui::WidgetList leading{std::move(collapsed)};
    if (veryShort && !data.activeExtras.empty()) {
      leading.push_back(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                            .children = data.activeExtras}));
    }
    leading.push_back(ui::Column::create({.key = ui::ValueKey<std::string>::make("vpn-sheet-active-controls"),
                                          .mainAxisSize = ui::MainAxisSize::min,
                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                          .children = data.activeControls}));
    std::shared_ptr<const VpnSheetData> listData = p.data;
    if (!compact && p.data) {
      // The header is cleared on a copy because the page shares the original object, and the
      // header widgets in it are still needed by later builds.
      auto copy = std::make_shared<VpnSheetData>(*p.data);
      copy->listHeader.clear();
      listData = std::move(copy);
    }
    // Copied into the row callback, which runs long after data may have ceased to exist.
    const auto onSelect = data.onSelect;
    ui::WidgetPtr list = VpnRoutesList::create({.sheetController = p.controller,
                                                .collapsedSize = p.minSize,
                                                .data = std::move(listData),
                                                .onRowTap =
                                                    [onSelect, toggle](const ActiveServicePtr& service) {
                                                      // The selection is reported before the sheet moves.
                                                      // The toggle goes by the current size: from 0.9 or
                                                      // 0.6 with a 0.3 stop it collapses.
                                                      if (onSelect) onSelect(service);
                                                      toggle(false);
                                                    },
                                                .scrollController = scroll,
                                                .leading = std::move(leading),
                                                .hideSelected = oneRoute});

    // The clip keeps rows from showing outside the rounded corners as they scroll. Inside it, the
    // border is the last child of the stack and is painted after the list. The spacer under the
    // list raises its end above the bottom inset and the shell's own.
    ui::WidgetPtr panel = ui::ClipRRect::create(
        {.key = ui::ValueKey<std::string>::make("vpn-sheet-a-panel"),
         .borderRadius = topCorners(),
         .child = ui::DecoratedBox::create(
             {.decoration = panelDecoration(),
              .child = ui::Stack::create(
                  {.fit = ui::StackFit::expand,
                   .children = {ui::Column::create(
                                    {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                     .children = {ui::Expanded::create({.child = std::move(list)}),
                                                  ui::SizedBox::create(
                                                      {.height = data.bottomViewInset + p.shellInset})}}),
                                panelBorder()}})})});
    // The soft shadow under the panel. The panel spans the width and runs off the bottom of
    // the screen, so only its top edge casts a visible shadow: the blur is drawn for a band
    // along that edge alone, which keeps a drag's frames cheap (blurring the whole panel
    // each frame cost more than the rest of the page).
    ui::WidgetPtr shadow = ui::Positioned::create(
        {.left = 0,
         .top = 0,
         .right = 0,
         .height = kShadowBand,
         .child = ui::IgnorePointer::create(
             {.child = ui::DecoratedBox::create(
                  {.key = ui::ValueKey<std::string>::make("vpn-sheet-shadow"),
                   .decoration = ui::BoxDecoration{.borderRadius = topCorners(),
                                                   .boxShadow = {ui::BoxShadow{.color = ui::Color(0x66000000),
                                                                               .blurRadius = 10,
                                                                               .spreadRadius = 2}}}})})});
    // The shadow comes first so that the panel covers its inner part. Clipping is off because the
    // blur extends beyond the stack's bounds and would otherwise be cut at the top edge.
    panel = ui::Stack::create({.fit = ui::StackFit::expand, .clipBehavior = ui::Clip::none,
                               .children = {std::move(shadow), std::move(panel)}});
    return ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = {_island(toggle), ui::Expanded::create({.child = std::move(panel)})}});
  }

  // The selected service as the collapsed block's heading; a tap toggles the sheet.
  ui::WidgetPtr _activeHeader(const VpnSheetData& data, bool handleOnly, ui::WidgetPtr filter,
                              std::function<void()> onTap) {
    // Stays null if nothing is selected or the id is not among the services. The row is then built
    // with an empty label and can still be tapped. Null entries are skipped, and of several
    // services with the same id the last one wins.
    ActiveServicePtr selected;
    for (const auto& service : data.services) {
      if (service && data.selectedId && service->id() == *data.selectedId) selected = service;
    }
    ui::WidgetPtr label = ui::Text::create(
        {.data = selected ? activeHeading(*selected, ui::Localizations::of(context())) : std::string(),
         .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 17, .fontWeight = ui::FontWeight::w600}});
    // The label takes the space the filter leaves, so a long place name gives way instead of
    // pushing the filter out of the row.
    if (filter) {
      label = ui::Row::create({.children = {ui::Expanded::create({.child = std::move(label)}),
                                            ui::SizedBox::create({.width = 8}), std::move(filter)}});
    }
    // Opaque hit testing makes the padding and the empty space beside the text respond as well.
    // The inner key depends on the mode: in handle-only mode the strip owns the handle key, so
    // this row takes the heading key instead.
    return ui::GestureDetector::create(
        {.key = ui::ValueKey<std::string>::make("vpn-sheet-a-active"),
         .onTap = std::move(onTap),
         .behavior = ui::HitTestBehavior::opaque,
         .child = ui::KeyedSubtree::create(
             {.key = ui::ValueKey<std::string>::make(handleOnly ? "vpn-sheet-a-heading" : "vpn-sheet-a-handle"),
              .child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 12}),
                                            .child = std::move(label)})})});
  }

  // The box has a height but no content, so opaque hit testing is what makes it respond to a tap
  // at all.
  ui::WidgetPtr _handle(std::function<void()> onTap) {
    return ui::GestureDetector::create({.key = ui::ValueKey<std::string>::make("vpn-sheet-a-handle"),
                                        .onTap = std::move(onTap),
                                        .behavior = ui::HitTestBehavior::opaque,
                                        .child = ui::SizedBox::create({.height = VpnSheet::kHandleStripHeight})});
  }

  // Wires up two kinds of activation. A touch goes to the inner gesture detector and toggles
  // between collapsed and open; activation through the focusable wrapper steps through the stops.
  // Drags bypass both: they move the sheet directly and snap it on release.
  ui::WidgetPtr _island(const std::function<void(bool)>& toggle) {
    const VpnSheetProps& p = widget().props;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Gives the drag handlers the state only while it is mounted. Each handler must check the
    // result, since a gesture can outlast the sheet.
    auto self = [weak] {
      auto state = std::static_pointer_cast<VpnSheetState>(weak.lock());
      return state && state->mounted() ? state : nullptr;
    };
    // The builder runs during layout, when the available width is known, so the focus node is
    // copied into it.
    return ui::LayoutBuilder::create({.builder = [=, focus = p.focusNode](ui::BuildContext& inner,
                                                                        const ui::BoxConstraints& c) -> ui::WidgetPtr {
      const double width = c.maxWidth;
      const double height = VpnSheet::islandHeight(width);
      // The grip artwork (1024 x 96) at 0.4 of the width, centred over the full-width island.
      ui::WidgetPtr grip = ui::Center::create(
          {.child = assetImage(inner, VpnSheet::kGripAsset, {.width = width * 0.4, .height = height, .fit = ui::BoxFit::fill})});
      ui::WidgetPtr island = ui::GestureDetector::create(
          {.onTap = [toggle] { toggle(false); },
           .onVerticalDragStart =
               [self](const ui::DragStartDetails&) {
                 // Records the size before the first movement, which a fling later uses to count
                 // one stop from. With no attached controller the start is left empty, and a fast
                 // release is then treated like a slow one.
                 auto state = self();
                 const auto& controller = state ? state->widget().props.controller : nullptr;
                 islandDragStart() =
                     controller && controller->isAttached() ? std::optional<double>(controller->size()) : std::nullopt;
               },
           .onVerticalDragUpdate =
               [self](const ui::DragUpdateDetails& details) {
                 auto state = self();
                 if (!state) return;
                 const VpnSheetProps& p = state->widget().props;
                 // Besides the controller, the viewport height is checked, because the next step
                 // divides by it.
                 if (!p.controller || !p.controller->isAttached() || p.viewportHeight <= 0) return;
                 const double delta = details.primaryDelta.value_or(details.delta.dy);
                 // Downward movement is positive and must shrink the sheet, hence the subtraction:
                 // 72 px down in a 720 px viewport turns 0.6 into 0.5. The upper bound is raised
                 // to minSize if maxSize is smaller, as std::clamp requires ordered limits.
                 p.controller->jumpTo(std::clamp(p.controller->size() - delta / p.viewportHeight, p.minSize,
                                                 std::max(p.maxSize, p.minSize)));
               },
           .onVerticalDragEnd =
               [self](const ui::DragEndDetails& details) {
                 // A missing velocity becomes 0, which selects the nearest stop.
                 if (auto state = self()) state->_snapNearest(details.primaryVelocity.value_or(0));
               },
           .behavior = ui::HitTestBehavior::opaque,
           .child = ui::MouseRegion::create(
               {.cursor = ui::MouseCursor::resizeUpDown,
                .child = ui::SizedBox::create({.width = width, .height = height, .child = std::move(grip)})})});
      return TvFocusable::create({.key = ui::ValueKey<std::string>::make("vpn-sheet-island"),
                                  .onTap = [toggle] { toggle(true); },
                                  .borderRadius = 12,
                                  .focusNode = focus,
                                  .semanticLabel = ui::Localizations::of(inner).tr("tv_vpn_list"),
                                  .child = std::move(island)});
    }});
  }

 public:
  // Moves the sheet from its current size to the stop that vpnSheetToggleTarget picks. With stops
  // 0.3, 0.6 and 0.9 and the sheet at 0.6, a tap collapses it to 0.3, while a step goes on to 0.9.
  // Does nothing without an attached controller.
  void _toggle(const std::shared_ptr<ui::ScrollController>& scroll, bool step) {
    const VpnSheetProps& p = widget().props;
    if (!p.controller || !p.controller->isAttached()) return;
    const VpnSheetToggle move = vpnSheetToggleTarget(p.controller->size(), p.minSize, p.midSize, p.maxSize, step);
    // Rewinds the list before the animation starts, so the collapsed block at its head is in view
    // on the way down. The hasClients() check is needed because a controller with no scroll view
    // attached has nothing to jump.
    if (move.collapses && scroll && scroll->hasClients()) scroll->jumpTo(0);
    p.controller->animateTo(move.target, 280ms, ui::Curves::easeOut).ignore();
    // The animation is not awaited, so the page hears of the collapse as it begins, not after the
    // 280 ms. Only a toggle reports it; a drag that ends at the collapsed stop does not.
    if (move.collapses && p.onCollapsed) p.onCollapsed();
  }

  // Ends an island drag. A speed above 500 moves one stop from the recorded start, and anything
  // slower goes to the nearest stop. With stops 0.2, 0.5 and 0.8, a release at 0.78 with velocity
  // -1200 from a start of 0.2 ends at 0.5, not 0.8.
  void _snapNearest(double velocity) {
    const VpnSheetProps& p = widget().props;
    if (!p.controller || !p.controller->isAttached()) {
      // Cleared on this path too, so an abandoned drag leaves no starting size behind.
      islandDragStart().reset();
      return;
    }
    const double target = vpnSheetSnapTarget(p.controller->size(), islandDragStart(), velocity,
                                             vpnSheetStops(p.minSize, p.midSize, p.maxSize));
    // Only after the target is computed, because the call above still reads the start.
    islandDragStart().reset();
    p.controller->animateTo(target, 200ms, ui::Curves::easeOut).ignore();
  }

 private:
  // Empty when there is no usable middle stop; otherwise it holds exactly one value, the middle
  // size. build() turns the empty case into an empty list.
  std::optional<std::vector<double>> _snapSizes;
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnSheet::createState() const { return std::make_shared<VpnSheetState>(); }

}  // namespace korvel::app
