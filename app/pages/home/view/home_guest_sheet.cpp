// The sheet at the bottom of the home screen: the services sheet while the account lists
// services, else the home sheet: sign-in and sign-up for a guest; the loading line, the error
// notice, suspended services, the add-server and reload buttons for an account without services.

#include <algorithm>
#include <chrono>

#include "app/pages/home/state/home_page_state.h"
#include "app/pages/sign_in/login_page.h"
#include "app/pages/sign_up/signup_page.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/utils/navigation/fold_regions.h"
#include "app/utils/navigation/tv_device.h"
#include "app/widgets/asset_image.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv/tv_shell.h"
#include "app/widgets/home/sheet_frame/vpn_sheet.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_physics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kSheetFill{0xFF0E1729};
// The border colour is how the two forms of the home sheet differ in outline: this one for a
// guest, the next for a signed-in account.
constexpr ui::Color kGuestBorder{0xFF3D7BFF};
constexpr ui::Color kMemberBorder{0xFF26344F};

// A null key gives a widget without a key; otherwise the string becomes its ValueKey.
ui::WidgetPtr centredText(const std::string& text, const char* key = nullptr) {
  return ui::Padding::create(
      {.key = key ? ui::KeyRef(ui::ValueKey<std::string>::make(key)) : ui::KeyRef{},
       .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 6}),
       .child = ui::Text::create({.data = text,
                                  .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 15},
                                  .textAlign = ui::TextAlign::center})});
}

}  // namespace

// The width expected here is the room left for the two buttons after the side margins, not the
// screen width; _buildGuestAuthActions passes it that way.
bool HomePageState::_guestAuthActionsStacked(double width, double textScale) {
  return guestAuthActionsStacked(width, textScale);
}

// Pushes the sign-up or login page, waits until it closes, then reloads the services. The closed
// page's result is not looked at, so the reload also runs when the user goes back without signing
// in.
toolkit::async::Task<void> HomePageState::_openAuthPage(bool signUp) {
  if (!mounted()) co_return;
  // The button's callback drops its own reference as soon as it returns, while this coroutine may
  // stay suspended for as long as the auth page is open. The strong reference in the coroutine
  // frame keeps the state alive, so the mounted() call after the wait does not touch a destroyed
  // object.
  std::shared_ptr<ui::StateBase> keep = weak_from_this().lock();
  toolkit::async::Future<std::any> closed =
      signUp ? MyNavigator::pushToRight(context(), SignupPage::kRouteName, SignupPage::create({}))
             : MyNavigator::pushToRight(context(), LoginPage::kRouteName, LoginPage::create({}));
  co_await closed;
  // Being alive is not the same as being mounted: the home page can leave the tree during the
  // wait, and then there is nothing to reload for.
  if (!mounted()) co_return;
  toolkit::async::Task<void> reload = _resetRuntimeServicesAndReload();
  co_await reload;
}

// Works inside a LayoutBuilder because the sheet sizes are fractions of the height that layout
// grants. A run of the builder computes the sizes, stores the figures other parts of the page read
// in _sheet, builds one of the two sheets and asks for a new ring fit.
ui::WidgetPtr HomePageState::_bottomSheet(ui::BuildContext&) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return ui::LayoutBuilder::create({.builder = [weak](ui::BuildContext& inner, const ui::BoxConstraints& area) {
    // The builder can run after this method has returned, so it holds a weak reference and draws
    // an empty box if the state is gone.
    auto page = std::static_pointer_cast<HomePageState>(weak.lock());
    if (!page) return ui::SizedBox::create({});
    HomePageState& p = *page;
    const ui::MediaQueryData& media = ui::MediaQuery::of(inner);
    const double H = area.maxHeight;
    const double P = media.padding.bottom;
    const double T = TvShell::bottomInset(inner);
    std::optional<double> fold;
    if (auto rect = horizontalFoldOf(media.displayFeatures, media.size); rect && p._ringFit._ringAboveFold && H > 0) {
      // Distance from the bottom of the screen up to the fold's lower edge, as a fraction of the
      // area's height. On a screen 800 high with the fold ending at 420 and an area of 800, this
      // is (800 - 420) / 800 = 0.475. The H > 0 test above guards the division, and the value
      // stays unset while the ring is not above the fold.
      fold = (media.size.height - rect->bottom) / H;
    }
    const bool signedIn = _signedIn();
    // All three conditions must hold: capabilities have been loaded, they name the expired free
    // period as the reason, and the account's services are all free. One paid service is enough to
    // make this false.
    const bool freeExpired = p._free._freeCapabilities &&
                             p._free._freeCapabilities->blockedReason == "free_period_expired" &&
                             p._servicesList._allServicesFree();
    // The suspended section shows whenever there are suspended services.
    const bool suspendedShown = signedIn && !p._suspended._suspendedServices.empty();
    // Gathers the state that decides the sheet's height in one place. The min and max that come
    // back are fractions of H, not pixels; the signed-out case below may replace them.
    HomeSheetSizes sizes = homeSheetSizesFor({.width = area.maxWidth,
                                                    .height = H,
                                                    .bottomPadding = P,
                                                    .shellInset = T,
                                                    .textScale = media.textScaleFactor,
                                                    .signedIn = signedIn,
                                                    .tv = TvDevice::isOn(),
                                                    .servicesEmpty = p._servicesList._services.empty(),
                                                    .hasSavedFreeService = p._free._hasSavedFreeService,
                                                    .testDriveOwnsHome = false,
                                                    .suspendedEmpty = !suspendedShown,
                                                    // Its error card needs a sheet that can grow.
                                                    .suspendedFailed = signedIn && p._suspended._suspendedFailed,
                                                    .servicesLoading = p._servicesList._servicesLoading,
                                                    .systemError = false,
                                                    .homeErrorEmpty = !p._homeError.has_value(),
                                                    .freeExpired = freeExpired,
                                                    .inviteBannerRoom = p._ringFit._inviteBannerRoom,
                                                    .fold = fold});
    // A guest's sheet makes room for the test drive's row above the sign-in actions.
    if (!signedIn) {
      // An empty result leaves the sizes computed above as they are.
      if (const std::optional<NopayGuestSheet> guest =
              p._nopay.guestSheet(sizes.actionHeight, P, H, T, area.maxWidth)) {
        // Equal limits give the guest's sheet a single height, so there is no range to drag it
        // through.
        sizes.min = sizes.max = guest->fraction;
        // Setting this offset is also what makes _buildHomeSheet ask for the guest row; while it
        // is unset the row is not built.
        sizes.guestRowTop = guest->top;
        sizes.guestTopRoom = guest->gap;
        sizes.guestBottomRoom = guest->bottom;
      }
    }
    // Collapsed height in pixels, stored before the choice of sheet so that it is set for both.
    // With H = 700 and a minimum of 0.3 it is 210.
    p._sheet._homeSheetMinPx = H * sizes.min;
    ui::WidgetPtr sheet;
    // Both tests matter: a guest gets the home sheet even if services are still in the list, and
    // so does a signed-in account whose list is empty.
    if (signedIn && !p._servicesList._services.empty()) {
      sheet = p._buildVpnSheet(inner, area, sizes.usableFold, P, T);
    } else {
      // These two limits describe the home sheet and are written in this branch alone; the
      // services sheet is handed the fold and insets instead.
      p._sheet._homeSheetMinSize = sizes.min;
      p._sheet._homeSheetMaxSize = sizes.max;
      sheet = p._buildHomeSheet(inner, sizes, T);
    }
    // Comes after the figures above are written, so a fit that reads them gets the values of this
    // layout and not of the previous one.
    p._scheduleRingFit();
    // The key sits on the full-height box around whichever sheet was built. A rectangle looked up
    // through it is therefore the whole area, and the collapsed sheet covers its lowest
    // _homeSheetMinPx pixels.
    return ui::SizedBox::create(
        {.key = p._sheet._vpnSheetKey, .width = area.maxWidth, .height = H, .child = std::move(sheet)});
  }});
}

// Lays out the login and sign-up buttons side by side or stacked. There is no separate layout for
// the two cases: the button width alone decides whether the Wrap below fits both on one line.
ui::WidgetPtr HomePageState::_buildGuestAuthActions(ui::BuildContext& context, double width) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const auto& texts = ui::Localizations::of(context);
  // The 48 is the 24 px padding on both sides and 420 is the limit of the ConstrainedBox below, so
  // these numbers must change together. A width of 360 leaves 312; a width of 600 would leave 552
  // and is cut to 420.
  const double actions = std::clamp(width - 48, 0.0, 420.0);
  const bool stacked = _guestAuthActionsStacked(actions, ui::MediaQuery::textScaleFactorOf(context));
  // The 12 taken off is the Wrap's spacing, so two buttons and the gap fill the row exactly: at
  // 420 that is 204 + 12 + 204. Wider buttons would push the second one onto a new line, which is
  // what the stacked width does on purpose.
  const double buttonWidth = stacked ? actions : (actions - 12) / 2;
  // One string serves as both the translation key and the widget key, so "login" gives the key
  // "guest-login". This helper may capture by reference because it is used before the method
  // returns; the press callback inside it lives longer and copies what it needs.
  auto button = [&](const char* key, bool signUp) {
    return TextByIconButton::create({.key = ui::ValueKey<std::string>::make(std::string("guest-") + key),
                                     .label = texts.tr(key),
                                     .onPressed =
                                         [weak, signUp] {
                                           if (auto page = _mountedPage(weak)) page->_openAuthPage(signUp).ignore();
                                         },
                                     .width = buttonWidth,
                                     .height = 56,
                                     .backgroundColor = signUp ? KorvelPalette::darkSurface : KorvelPalette::accent,
                                     .borderColor = signUp ? KorvelPalette::accent : ui::Color(0x00000000),
                                     .fit = true});
  };
  return ui::Center::create(
      {.child = ui::Padding::create(
           {.padding = ui::EdgeInsets::symmetric({.horizontal = 24}),
            .child = ui::ConstrainedBox::create(
                {.constraints = ui::BoxConstraints{.maxWidth = 420},
                 .child = ui::Wrap::create({.alignment = ui::WrapAlignment::center,
                                            .spacing = 12,
                                            .runSpacing = 12,
                                            .children = {button("login", false), button("sign_up", true)}})})})});
}

// Builds a draggable sheet that starts at its minimum size. Its content is a column: a grip when
// the sizes allow dragging, then a list of rows that differs between a guest and a signed-in
// account.
ui::WidgetPtr HomePageState::_buildHomeSheet(ui::BuildContext& context, const HomeSheetSizes& sizes, double shellInset) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  const bool signedIn = _signedIn();
  // The 0.005 margin keeps rounding from counting as a range: limits of 0.30 and 0.30 give a fixed
  // list, 0.30 and 0.62 one that scrolls. On a TV the list scrolls even when the sheet's height is
  // fixed.
  const bool scrolls = sizes.max > sizes.min + 0.005 || TvDevice::isOn();
  const double screenWidth = ui::MediaQuery::sizeOf(context).width;
  const double screenHeight = ui::MediaQuery::sizeOf(context).height;
  return ui::DraggableScrollableSheet::create(
      {.key = ui::ValueKey<std::string>::make("home-sheet"),
       .initialChildSize = sizes.min,
       .minChildSize = sizes.min,
       .maxChildSize = sizes.max,
       .expand = false,
       .controller = _sheet._homeSheetController,
       .builder = [weak, sizes, signedIn, scrolls, shellInset, screenWidth, screenHeight](
                      ui::BuildContext& inner, std::shared_ptr<ui::ScrollController> scroll) -> ui::WidgetPtr {
         // The page's state is read afresh on each run of this builder, while sizes and signedIn
         // are copies from when the sheet was built. Rows, grip and border thus agree with the
         // heights computed for them.
         auto page = std::static_pointer_cast<HomePageState>(weak.lock());
         if (!page) return ui::SizedBox::create({});
         HomePageState& p = *page;
         // The same controller is given to the ListView below, so the page and the list act on one
         // scroll position.
         p._sheet._homeSheetScroll = scroll;
         const auto& texts = ui::Localizations::of(inner);
         ui::WidgetList rows;
         if (!signedIn) {
           // The test drive's row: a guest's offer, or the trial's place while it runs.
           ui::WidgetPtr row = sizes.guestRowTop ? p._nopay.guestRow(inner) : nullptr;
           // The row can be missing although room was set aside for it, since guestRow may return
           // null. The sign-in actions are added either way, with their own top and bottom room.
           if (row) {
             rows.push_back(ui::Padding::create(
                 {.padding = ui::EdgeInsets::fromLTRB(16, *sizes.guestRowTop, 16, 0), .child = std::move(row)}));
           }
           rows.push_back(ui::Padding::create(
               {.padding = ui::EdgeInsets::only({.top = sizes.guestTopRoom, .bottom = sizes.guestBottomRoom}),
                .child = p._buildGuestAuthActions(inner, screenWidth)}));
         } else {
           const bool empty = sizes.emptyHome;
           // The fixed sheet of the first load keeps the empty home's spacing: its buttons fit.
           const bool compact = sizes.compactHome;
           if (ui::WidgetPtr suspended = p._suspendedServicesNotice(inner)) rows.push_back(std::move(suspended));
           // With no loading line, the space up to the next row is 14 px when compact and 8 + 4 =
           // 12 px otherwise. With a loading line, the 4 px of the roomier layout fall below it.
           rows.push_back(ui::SizedBox::create({.height = compact ? 14.0 : 8.0}));
           // The second test keeps the loading line away when services are already listed and are
           // merely being loaded again.
           if (p._servicesList._servicesLoading && p._servicesList._services.empty()) {
             rows.push_back(ui::Row::create(
                 {.key = ui::ValueKey<std::string>::make("initial-services-loading"),
                  .mainAxisAlignment = ui::MainAxisAlignment::center,
                  .children = {ui::SizedBox::create({.width = 22,
                                                     .height = 22,
                                                     .child = ui::CircularProgressIndicator::create(
                                                         {.color = KorvelPalette::white, .strokeWidth = 2})}),
                               ui::SizedBox::create({.width = 8}),
                               ui::Text::create({.data = texts.tr("loading"),
                                                 .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15}})}}));
           }
           if (!compact) rows.push_back(ui::SizedBox::create({.height = 4}));
           if (p._homeError) {
             if (ui::WidgetPtr notice = p._buildHomeErrorNotice(inner)) {
               rows.push_back(ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16}),
                                                   .child = std::move(notice)}));
             }
           }
           // Follows the flag from the size calculation and not the current list, so the text
           // appears in the case the height was chosen for.
           if (empty) rows.push_back(centredText(texts.tr("no_active_servers_yet"), "no-active-servers-yet"));
           // A null section adds neither itself nor the gap after it, so nothing is left between
           // the rows around it.
           if (ui::WidgetPtr section = p._suspendedServicesSection(inner, /*inServicesSheet=*/false)) {
             rows.push_back(std::move(section));
             rows.push_back(ui::SizedBox::create({.height = compact ? 10.0 : 16.0}));
           }
           // Stays available to a signed-in account while loading and after an error. Together
           // with the gap and the reload button it takes 50 + 10 + 46 = 106 px when compact,
           // against 55 + 16 + 55 = 126 px otherwise.
           rows.push_back(ui::Center::create({.child = TextByIconButton::create(
                                                  {.key = ui::ValueKey<std::string>::make("home-add-server"),
                                                   .label = texts.tr("add_new_server"),
                                                   .onPressed =
                                                       [weak] {
                                                         if (auto pg = _mountedPage(weak)) pg->_addNewServer().ignore();
                                                       },
                                                   .width = 244,
                                                   .height = compact ? 50.0 : 55.0,
                                                   .leadingAsset = "assets/images/buttons/home/add_dark.png"})}));
           rows.push_back(ui::SizedBox::create({.height = compact ? 10.0 : 16.0}));
           // With no service selected this is false, and the reload button below then gets no
           // label of its own from here. The button's busy state comes from _refreshingServices, a
           // different flag from the one behind the loading line.
           const bool shared = p._selectedService && p._selectedService->serviceTier() == ConsumerVpnTier::shared;
           rows.push_back(ui::Center::create(
               {.child = ServerListReloadButton::create(
                    {.key = ui::ValueKey<std::string>::make("home-reload-list"),
                     .loading = p._servicesList._refreshingServices,
                     .label = shared ? std::optional<std::string>(texts.tr("shared_vpn_refresh_list")) : std::nullopt,
                     .onPressed =
                         [weak] {
                           if (auto pg = _mountedPage(weak)) pg->_refreshActiveServers().ignore();
                         },
                     .height = compact ? 46.0 : 55.0})}));
           // Room below the last button. An empty list uses the computed listBottom; otherwise it
           // is a share of the screen height, so at 800 px high it is 184 on a screen 400 wide and
           // 228 on one 700 wide.
           rows.push_back(ui::SizedBox::create({.height = p._servicesList._services.empty() ? sizes.listBottom
                                                                              : (screenWidth > 600 ? 0.285 : 0.23) *
                                                                                    screenHeight}));
         }
         ui::WidgetList column;
         // The grip is placed in the column and not among the rows, so it stays put while the list
         // scrolls. A sheet that cannot be dragged has the list alone.
         if (sizes.draggable) {
           column.push_back(ui::MouseRegion::create(
               {.cursor = ui::MouseCursor::resizeUpDown,
                .child = TvFocusable::create(
                    {.onTap = [weak, sizes] {
                       // A press on the grip is the way to open or close the sheet without a drag,
                       // for instance with a remote's select key. The larger size is passed first.
                       if (auto pg = _mountedPage(weak)) pg->_toggleVpnSheet(sizes.max, sizes.min);
                     },
                     .focusNode = p._sheet._vpnSheetFocus,
                     .semanticLabel = texts.tr("tv_vpn_list"),
                     .child = ui::GestureDetector::create(
                         {.onVerticalDragUpdate =
                              [weak, sizes](const ui::DragUpdateDetails& d) {
                                auto pg = _mountedPage(weak);
                                // The drag handler can run when no sheet is attached to the
                                // controller, and its size is not read then.
                                if (!pg || !pg->_sheet._homeSheetController->isAttached()) return;
                                const auto& c = pg->_sheet._homeSheetController;
                                const double h = c->sizeToPixels(1.0);
                                if (h <= 0) return;
                                // Turns the finger's movement into a fraction of the full height.
                                // Moving up gives a negative dy and so a larger sheet: with h =
                                // 700, a dy of -35 takes 0.30 to 0.35. The clamp stops the drag at
                                // the sheet's limits.
                                c->jumpTo(std::clamp(c->size() - d.delta.dy / h, sizes.min, sizes.max));
                              },
                          .behavior = ui::HitTestBehavior::opaque,
                          .child = ui::SizedBox::create(
                              {.height = VpnSheet::islandHeight(screenWidth),
                               .child = ui::Center::create({.child = assetImage(
                                                                inner, VpnSheet::kGripAsset,
                                                                {.width = screenWidth * 0.4,
                                                                 .height = VpnSheet::islandHeight(screenWidth),
                                                                 .fit = ui::BoxFit::fill})})})})})}));
         }
         // Expanded gives the list the height left under the grip; a scrolling list in a column
         // needs such a bound. The shell's inset is padding inside the list, so the last row can
         // end above it while the sheet's fill still reaches the bottom.
         column.push_back(ui::Expanded::create(
             {.child = ui::ListView::create(
                  {.controller = scroll,
                   .physics = scrolls ? nullptr : std::make_shared<ui::NeverScrollableScrollPhysics>(),
                   .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::only({.bottom = shellInset})),
                   .children = std::move(rows)})}));
         const double radius = signedIn ? 20 : 24;
         // The clip and the decoration share these corners, so the rows are cut along the same
         // curve as the border. The bottom corners stay square.
         const ui::BorderRadiusGeometry corners(ui::BorderRadius::only(
             {.topLeft = ui::Radius::circular(radius), .topRight = ui::Radius::circular(radius)}));
         return ui::ClipRRect::create(
             {.borderRadius = corners,
              .child = ui::DecoratedBox::create(
                  {.decoration = ui::BoxDecoration{.color = kSheetFill,
                                                   .border = ui::Border::all(ui::BorderSide{
                                                       .color = signedIn ? kMemberBorder : kGuestBorder, .width = 1.35}),
                                                   .borderRadius = corners},
                   .child = ui::Column::create(
                       {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})})});
       }});
}

}  // namespace korvel::app
