// The services list: the leading views (the sheet's collapsed part first), a search field
// once the account has five services or more, the list header, the groups with their
// headers and rows, the add button and the list footer; all but the collapsed part hidden
// while the sheet is collapsed, and the list held at its top then.

#include "app/widgets/home/sheet/vpn_routes_list.h"

#include <chrono>
#include <map>
#include <set>

#include "app/services/business/business_state.h"
#include "app/localization/catalog_names.h"
#include "app/widgets/home/sheet/vpn_list_groups.h"
#include "app/widgets/home/sheet/vpn_route_labels.h"
#include "app/widgets/home/sheet/vpn_route_views.h"
#include "app/widgets/text_by_icon_button.h"
#include "lib/text/trim.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_physics.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"
#include "platform/toolkit/ui/widgets/visibility/visibility.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Builds the scrolling list of services and keeps it in step with the sheet around it. A build
// turns the sheet data into widgets, filtering rows by the search text and folding members of a
// company bundle under the bundle's own row. Sheet and scroll listeners decide whether everything
// after the first leading view is hidden and hold the offset at zero meanwhile. Results go back to
// the page through callbacks in the sheet data: whether search is in use, and how tall the content
// is once laid out. Work that must not run during build or layout is put off to a post-frame
// callback.
constexpr ui::Color kNoResults{0xFF8DA3C8};
constexpr ui::Color kAddFill{0xFF14274A};
constexpr ui::Color kAddBorder{0xFF2A4170};

ui::KeyRef keyOf(std::string text) { return ui::ValueKey<std::string>::make(std::move(text)); }

// Every post-frame callback here captures a weak pointer to this state beside the raw one and
// tests it before touching a member, because the state can be gone by the time the frame ends. The
// mounted check comes second, since it already reads the object.
class VpnRoutesListState final : public ui::State<VpnRoutesList> {
 public:
  void initState() override {
    _searchFocus = std::make_shared<ui::FocusNode>();
    _focusListener = _searchFocus->addListener([this] { _reportSearch(); });
    _listenSheet(widget().props.sheetController);
    _listenScroll(widget().props.scrollController);
    // Company bundles are read from this shared state during build and not from the widget's
    // props, so a change there has to trigger a rebuild by itself. The shared instance outlives
    // this state, which is why dispose must take the listener off again.
    _businessListener = BusinessState::instance().addListener([this] {
      if (mounted()) setState();
    });
  }

  // A listener id belongs to the controller that issued it, so the old controller is released with
  // the stored id before the new one overwrites it.
  void didUpdateWidget(const VpnRoutesList& old) override {
    if (old.props.sheetController != widget().props.sheetController) {
      _unlistenSheet(old.props.sheetController);
      _listenSheet(widget().props.sheetController);
    }
    if (old.props.scrollController != widget().props.scrollController) {
      _unlistenScroll(old.props.scrollController);
      _listenScroll(widget().props.scrollController);
    }
    // Runs even when the controllers are unchanged, because the collapsed size may differ and move
    // the threshold.
    _onSheet();
  }

  // The current props hold the controllers being listened to, since each swap was followed in
  // didUpdateWidget. The focus node is owned here, so it is disposed of, after its listener is
  // removed; the sheet and scroll controllers come from outside and are only released.
  void dispose() override {
    _unlistenSheet(widget().props.sheetController);
    _unlistenScroll(widget().props.scrollController);
    BusinessState::instance().removeListener(_businessListener);
    _searchFocus->removeListener(_focusListener);
    _searchFocus->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const VpnRoutesListProps& props = widget().props;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    ui::WidgetList entries = props.leading;
    if (props.data) _addListEntries(texts, *props.data, entries);
    _bodyHidden = false;
    // With a sheet controller, the first entry stays visible and the rest moves into one body that
    // can be hidden. Leading views A and B with list entries C and D give A, then a body of B, C
    // and D. Without a controller the entries stay flat and the collapsed flag has no effect.
    if (props.sheetController && !entries.empty()) {
      ui::WidgetList body(entries.begin() + 1, entries.end());
      entries.resize(1);
      // Remembers what this build did, so that the height report after the frame knows whether the
      // body has to be added separately.
      _bodyHidden = _collapsed;
      entries.push_back(
          ui::Visibility::create({.key = keyOf("vpn-list-body"),
                                  .visible = !_collapsed,
                                  .maintainState = true,
                                  .child = ui::Column::create({.key = _bodyKey,
                                                               .mainAxisSize = ui::MainAxisSize::min,
                                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                               .children = std::move(body)})}));
    }
    _scheduleContentReport();
    return ui::SizedBox::create(
        {.key = _listKey,
         .child = ui::ListView::create(
             {.key = keyOf("vpn-routes-list"),
              .controller = props.scrollController,
              .physics = std::make_shared<ui::ClampingScrollPhysics>(),
              .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::zero()),
              .children = {ui::Column::create({.key = _contentKey,
                                               .mainAxisSize = ui::MainAxisSize::min,
                                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                               .children = std::move(entries)})}})});
  }

 private:
  void _addListEntries(const toolkit::l10n::Localizations& texts, const VpnSheetData& data, ui::WidgetList& entries) {
    const VpnRoutesListProps& props = widget().props;
    std::map<std::string, VpnRoute> routeById;
    ActiveServiceList listed;
    // A service id that comes twice is listed once, at its first position, but the later route
    // replaces the earlier one. The id and the service are copied out before the route is moved
    // from.
    for (VpnRoute& route : data.listRoutes()) {
      const std::string id = route.service->id();
      if (!routeById.contains(id)) listed.push_back(route.service);
      routeById[id] = std::move(route);
    }
    const std::vector<VpnListGroup> groups = groupServicesForList(listed);
    const std::string query = lowerCasedName(text::trimUnicodeSpace(_query));
    // Read once, so that all rows of a build are labelled against the same moment.
    const time::MicroTime now = time::toMicroTime(toolkit::async::Executor::current()->clock().wallNow());

    // Counts the account's services and not the rows left after filtering, so the field does not
    // vanish while typing narrows the list. Four services show no field, five do.
    if (data.services.size() >= 5) {
      entries.push_back(
          ui::Padding::create({.key = _searchKey,
                               .padding = ui::EdgeInsets::fromLTRB(16, 8, 16, 4),
                               .child = ui::SearchField::create({.key = keyOf("vpn-routes-search"),
                                                                 .controller = _searchText,
                                                                 .focusNode = _searchFocus,
                                                                 .hintText = texts.tr("vpn_sheet_search"),
                                                                 .onChanged = [this](const std::string& text) {
                                                                   // The query has to be stored before the report,
                                                                   // which reads it to decide whether search is in use.
                                                                   setState([&] { _query = text; });
                                                                   _reportSearch();
                                                                 }})}));
    }
    for (const ui::WidgetPtr& view : data.listHeader) entries.push_back(view);

    const std::map<std::string, CorporateBundle>& bundles = BusinessState::instance().corporateBundles();
    int rows = 0;
    for (const VpnListGroup& group : groups) {
      const bool corporate = group.kind == VpnGroupKind::corporate;
      std::map<std::string, ActiveServicePtr> byId;
      for (const ActiveServicePtr& service : group.services) byId[service->id()] = service;
      std::set<std::string> hiddenMembers;
      // A bundle folds its members only if its own entry is in this group; otherwise nothing would
      // stand for them. With entry E and members M1 and M2, a group holding E and M1 hides M1.
      // During a search nothing is folded, so a member can be found by itself.
      if (corporate && query.empty()) {
        for (const auto& [entryId, bundle] : bundles) {
          if (!byId.contains(entryId)) continue;
          for (const std::string& member : bundle.memberServiceIds) {
            if (byId.contains(member)) hiddenMembers.insert(member);
          }
        }
      }
      ui::WidgetList groupRows;
      for (const ActiveServicePtr& service : group.services) {
        const auto found = routeById.find(service->id());
        if (found == routeById.end()) continue;
        const VpnRoute& route = found->second;
        auto labels = std::make_shared<const VpnRouteLabels>(route, texts, now);
        // An exact substring match, so the haystack must be lower-cased in the same way as the
        // query.
        if (!query.empty() && labels->haystack().find(query) == std::string::npos) continue;
        const bool selected = data.selectedId && *data.selectedId == service->id();
        if (selected && props.hideSelected) continue;
        // A selected member keeps its own row although its bundle folds it, so the selection
        // remains visible.
        if (hiddenMembers.contains(service->id()) && !selected) continue;
        ui::WidgetList footers = data.footersFor(route);
        if (corporate) {
          const auto bundle = bundles.find(service->id());
          if (bundle != bundles.end()) {
            // Takes the members present in this group, in the bundle's order; ids without a
            // service here are passed over.
            ActiveServiceList members;
            for (const std::string& member : bundle->second.memberServiceIds) {
              if (auto m = byId.find(member); m != byId.end()) members.push_back(m->second);
            }
            footers.push_back(CorporateBundleLine::create({.bundle = bundle->second, .members = std::move(members)}));
          }
        }
        // The callbacks are copied into the row's closures because a tap comes long after this
        // build, when the props and data referenced here may have been replaced.
        const auto onRowTap = props.onRowTap;
        const auto onSettings = data.onSettings;
        groupRows.push_back(VpnRouteTile::create({.labels = std::move(labels),
                                                  .selected = selected,
                                                  .notices = data.noticesFor(route),
                                                  .footers = std::move(footers),
                                                  .onTap =
                                                      [onRowTap, service] {
                                                        if (onRowTap) onRowTap(service);
                                                      },
                                                  .onSettings =
                                                      [onSettings, service] {
                                                        if (onSettings) onSettings(service);
                                                      }}));
      }
      // A group whose rows were all filtered out or hidden leaves no header behind and adds
      // nothing to the row count.
      if (groupRows.empty()) continue;
      rows += static_cast<int>(groupRows.size());
      ui::WidgetList column;
      // The group count is taken before filtering, so with several groups the header stays even if
      // a search leaves rows in just one. A lone group gets a header only when it is a corporate
      // one.
      if (groups.size() > 1 || corporate) column.push_back(VpnGroupHeader::create({.group = group}));
      for (ui::WidgetPtr& row : groupRows) column.push_back(std::move(row));
      entries.push_back(ui::Column::create({.key = keyOf(group.widgetKey()),
                                            .mainAxisSize = ui::MainAxisSize::min,
                                            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                            .children = std::move(column)}));
    }
    // Needs a query as well as zero rows: an account without services, or one whose single row is
    // hidden as selected, gets no such message.
    if (rows == 0 && !query.empty()) {
      entries.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 20}),
           .child = ui::Center::create({.child = ui::Text::create({.data = texts.tr("vpn_sheet_no_results"),
                                                                   .style = vpnSheetText(kNoResults, 14),
                                                                   .textAlign = ui::TextAlign::center})})}));
    }
    const auto onAdd = data.onAdd;
    ui::WidgetPtr add = TextByIconButton::create({.key = keyOf("vpn-routes-add"),
                                                  .label = texts.tr("add_new_server"),
                                                  .onPressed =
                                                      [onAdd] {
                                                        if (onAdd) onAdd();
                                                      },
                                                  .height = 52,
                                                  .fontSize = 15,
                                                  .trailingAsset = VpnRoutesList::kAddAsset,
                                                  .backgroundColor = kAddFill,
                                                  .borderColor = kAddBorder});
    entries.push_back(ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(16, 16, 16, 0), .child = add}));
    if (!data.listFooter.empty()) {
      entries.push_back(ui::SizedBox::create({.height = 12}));
      for (const ui::WidgetPtr& view : data.listFooter) entries.push_back(view);
    }
    entries.push_back(ui::SizedBox::create({.height = 24 + data.bottomViewInset}));
  }

  // ---- the sheet's moves and the scroll

  void _listenSheet(const std::shared_ptr<ui::DraggableScrollableController>& controller) {
    if (controller) _sheetListener = controller->addListener([this] { _onSheet(); });
  }
  // Drops the id even when there is no controller, so that a stale id is never handed to a
  // controller attached later.
  void _unlistenSheet(const std::shared_ptr<ui::DraggableScrollableController>& controller) {
    if (controller && _sheetListener) controller->removeListener(*_sheetListener);
    _sheetListener.reset();
  }
  void _listenScroll(const std::shared_ptr<ui::ScrollController>& controller) {
    if (controller) _scrollListener = controller->addListener([this] { _onScroll(); });
  }
  void _unlistenScroll(const std::shared_ptr<ui::ScrollController>& controller) {
    if (controller && _scrollListener) controller->removeListener(*_scrollListener);
    _scrollListener.reset();
  }

  // Works out from the sheet's size whether it is collapsed. A detached sheet counts as collapsed,
  // and a margin of 0.005 absorbs small differences: with a collapsed size of 0.30, 0.304 is
  // collapsed and 0.31 is not.
  void _onSheet() {
    const VpnRoutesListProps& props = widget().props;
    if (!props.sheetController || !props.collapsedSize || !mounted()) return;
    const auto& sheet = props.sheetController;
    const double collapsedSize = *props.collapsedSize;
    const bool attached = sheet->isAttached();
    const std::optional<double> size = attached ? std::optional<double>(sheet->size()) : std::nullopt;
    const bool collapsed = !attached || *size <= collapsedSize + 0.005;
    // Resets the scroll shortly before the sheet lands, so the list is already at its top when it
    // collapses. With 800 pixels for the full height, shrinking from 0.36 to 0.33 above a
    // collapsed size of 0.30 leaves 24 pixels and qualifies. Growing, or a first size with nothing
    // to compare to, does not.
    const bool shrinkingNearBottom =
        _lastSheetSize && size && *size < *_lastSheetSize - 0.0001 && sheet->sizeToPixels(*size - collapsedSize) <= 32;
    _lastSheetSize = size;
    if (collapsed || shrinkingNearBottom) _resetScroll();
    if (collapsed != _collapsed) {
      ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
      if (!binding) return;
      std::weak_ptr<ui::StateBase> self = weak_from_this();
      // The flag changes after the frame because this method also runs from didUpdateWidget, where
      // setState would fall into the build. The size is read again, as the sheet may have moved
      // meanwhile; if several callbacks are queued, the first one applies the change and the
      // others find nothing to do.
      binding->addPostFrameCallback([this, self](time::MonoTime) {
        if (self.expired() || !mounted()) return;
        const VpnRoutesListProps& p = widget().props;
        if (!p.sheetController || !p.collapsedSize) return;
        const bool now = !p.sheetController->isAttached() || p.sheetController->size() <= *p.collapsedSize + 0.005;
        if (now != _collapsed) setState([&] { _collapsed = now; });
      });
      // Registering a post-frame callback does not request a frame, so without this the change
      // could wait until something else causes one.
      binding->scheduleFrame();
    }
  }

  // Undoes scrolling while the sheet is collapsed. The jump notifies this listener again, and the
  // zero offset then ends the round. The controller check matters because the flag starts out true
  // and stays so for a list without a sheet.
  void _onScroll() {
    if (_collapsed && widget().props.sheetController) _resetScroll();
  }

  void _resetScroll() {
    const auto& scroll = widget().props.scrollController;
    // The offset is defined only with exactly one attached position, so none or several are left
    // alone.
    if (!scroll || !scroll->hasClients() || scroll->positions().size() != 1 || scroll->offset() == 0) return;
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    const ui::SchedulerPhase phase = binding ? binding->scheduler().schedulerPhase() : ui::SchedulerPhase::idle;
    // Jumping is possible between frames and during the animation step; in later phases, where
    // build and layout run, it waits for the frame's end. Without a binding the phase counts as
    // idle, so the code below can rely on having one.
    if (phase == ui::SchedulerPhase::idle || phase == ui::SchedulerPhase::transientCallbacks) {
      scroll->jumpTo(0);
      return;
    }
    std::weak_ptr<ui::StateBase> self = weak_from_this();
    binding->addPostFrameCallback([this, self](time::MonoTime) {
      if (self.expired() || !mounted()) return;
      const auto& s = widget().props.scrollController;
      // Everything is checked anew, since the controller, its positions or the offset may have
      // changed since the request.
      if (s && s->hasClients() && s->positions().size() == 1 && s->offset() != 0) s->jumpTo(0);
    });
  }

  // ---- the search

  void _reportSearch() {
    if (!mounted()) return;
    if (_searchFocus->hasFocus()) _scrollSearchIntoView();
    const bool active = _searchFocus->hasFocus() || !_query.empty();
    if (active == _searchReported) return;
    _searchReported = active;
    const auto& data = widget().props.data;
    if (data && data->onSearchActive) data->onSearchActive(active);
  }

  void _scrollSearchIntoView() {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (!binding) return;
    std::weak_ptr<ui::StateBase> self = weak_from_this();
    // Waits for the frame's end so that positions are measured on the finished layout. A field
    // that is not in the tree has no render box, and the scroll is skipped.
    binding->addPostFrameCallback([this, self](time::MonoTime) {
      if (self.expired() || !mounted()) return;
      const auto& scroll = widget().props.scrollController;
      ui::RenderBox* field = _searchKey->currentRenderBox();
      ui::RenderBox* list = _listKey->currentRenderBox();
      if (!scroll || !field || !list || !scroll->hasClients() || scroll->positions().size() != 1) return;
      // The field's distance from the list's top edge is added to the current offset. A field at
      // 300 in a list starting at 120 with offset 40 gives 180 and a target of 220. A negative sum
      // is raised to zero.
      const double delta = field->localToGlobal({0, 0}).dy - list->localToGlobal({0, 0}).dy;
      if (std::abs(delta) < 0.5) return;
      const double target = std::max(0.0, scroll->offset() + delta);
      (void)scroll->animateTo(target, std::chrono::milliseconds(220), ui::Curves::easeOut);
    });
  }

  // ---- the content's height

  void _scheduleContentReport() {
    ui::WidgetsBinding* binding = ui::WidgetsBinding::current();
    if (!binding || _reportScheduled) return;
    _reportScheduled = true;
    std::weak_ptr<ui::StateBase> self = weak_from_this();
    binding->addPostFrameCallback([this, self](time::MonoTime) {
      if (self.expired()) return;
      // Cleared before the other early returns, otherwise one skipped report would block all later
      // ones.
      _reportScheduled = false;
      if (!mounted()) return;
      ui::BuildContext* content = _contentKey->currentContext();
      const std::optional<ui::Size> size = content ? content->size() : std::nullopt;
      const auto& data = widget().props.data;
      if (!size || !data || !data->onContentHeight) return;
      // While the sheet is collapsed the groups are hidden and take no room, yet they are laid
      // out all the same: the content is what the opened sheet shows, so they count.
      double height = size->height;
      // The same total should come out in both states: a visible part of 120 and a hidden body of
      // 600 give 720, which is also the content's size once the body is shown.
      if (_bodyHidden) {
        ui::BuildContext* body = _bodyKey->currentContext();
        if (const std::optional<ui::Size> bodySize = body ? body->size() : std::nullopt) height += bodySize->height;
      }
      // Differences under half a pixel are dropped, which also keeps a rebuild caused by the
      // report from starting an endless exchange of reports.
      if (_reportedHeight && std::abs(*_reportedHeight - height) < 0.5) return;
      _reportedHeight = height;
      data->onContentHeight(height);
    });
  }

  std::string _query;
  std::shared_ptr<ui::TextEditingController> _searchText = std::make_shared<ui::TextEditingController>();
  ui::FocusNodePtr _searchFocus;
  bool _searchReported = false;
  // Starts as true, so with a sheet controller the first build hides the body until a reading of
  // the sheet's size says otherwise.
  bool _collapsed = true;
  // Empty while the sheet is detached, so the first size after attaching is not taken for a
  // shrink.
  std::optional<double> _lastSheetSize;
  std::shared_ptr<const ui::GlobalKey> _searchKey = ui::GlobalKey::make("vpn routes search");
  std::shared_ptr<const ui::GlobalKey> _listKey = ui::GlobalKey::make("vpn routes list");
  std::shared_ptr<const ui::GlobalKey> _contentKey = ui::GlobalKey::make("vpn routes content");
  // The groups after the collapsed part, and whether the last build hid them.
  std::shared_ptr<const ui::GlobalKey> _bodyKey = ui::GlobalKey::make("vpn routes body");
  bool _bodyHidden = false;
  // The height last passed to the page; empty until the first report, which therefore goes out
  // whatever its value.
  std::optional<double> _reportedHeight;
  bool _reportScheduled = false;
  std::optional<ui::DraggableScrollableController::ListenerId> _sheetListener;
  std::optional<ui::ScrollController::ListenerId> _scrollListener;
  toolkit::async::ChangeNotifier::ListenerId _focusListener{};
  toolkit::async::ChangeNotifier::ListenerId _businessListener{};
};

}  // namespace

std::shared_ptr<ui::StateBase> VpnRoutesList::createState() const { return std::make_shared<VpnRoutesListState>(); }

}  // namespace korvel::app
