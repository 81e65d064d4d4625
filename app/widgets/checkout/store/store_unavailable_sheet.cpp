/*
 * Opens the sheet as a modal route and builds its content and tap handlers.
 * showStoreUnavailableSheet records the event, creates the widget and shows it; build then runs
 * inside that route, where it finds the navigator and the route to close later. Two conditions
 * shape the layout: whether payInApp is set, and whether hasOrderHandoff holds, which also selects
 * the tighter sizes. The pay and browser handlers record their event first and close through one
 * SheetCloser, before the payment callback or after the browser launch completes.
 */
#include "app/widgets/checkout/store/store_unavailable_sheet.h"

#include <any>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/checkout/window/checkout_window.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

ui::TextStyle style(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Drops the returned future with ignore(), so no tap handler waits for the event to be recorded.
// The reason is a method id, the mode of the sheet, or no value.
void record(const std::string& name, const std::string& productId, std::optional<std::string> reason = std::nullopt) {
  TrialOfferAnalytics::recordPurchase(name, productId, {.reason = std::move(reason)}).ignore();
}

// Closes the sheet when it is still the navigator's top route.
struct SheetCloser {
  ui::NavigatorState* navigator = nullptr;
  const ui::Route* route = nullptr;

  // Comparing routes by address makes a late or second call do nothing once the sheet is no longer
  // on top, for example when the user closed it while the browser was opening. A bare pop would
  // then remove the page below. Both pointers are non-owning, so the navigator must still exist
  // whenever a copy of the closer runs.
  void operator()() const {
    if (navigator != nullptr && route != nullptr && navigator->currentRoute().get() == route) navigator->pop();
  }
};

// A method chip: tappable with an accent border when it has a tap, plain otherwise.
ui::WidgetPtr methodChip(std::string label, std::function<void()> onTap, bool compact, ui::KeyRef key = nullptr) {
  // Read before onTap is moved into pressable. An empty function gives false, and the chip is then
  // returned bare, with its key unused.
  const bool tappable = static_cast<bool>(onTap);
  ui::WidgetPtr face = ui::Container::create(
      {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = compact ? 10.0 : 12.0, .vertical = compact ? 5.0 : 7.0})),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::base,
                                       .border = ui::Border::all(ui::BorderSide{
                                           .color = tappable ? KorvelPalette::accent : KorvelPalette::muted.withOpacity(0.4), .width = 1}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Text::create({.data = std::move(label), .style = style(compact ? 12 : 13, KorvelPalette::white)})});
  if (!tappable) return face;
  // The zero padding adds no space; this wrapper is there to carry the key. The ring radius of 16
  // matches the corners of the face.
  return ui::Padding::create({.key = std::move(key),
                              .padding = ui::EdgeInsets::all(0),
                              .child = pressable({.onPressed = std::move(onTap), .ringRadius = 16}, std::move(face))});
}

// The corner radius of 11 is half of the 22 by 22 box, so the number sits in a circle. Expanded
// gives the text the rest of the row, so a long step wraps beside the circle, and the start
// alignment keeps the number level with its first line.
ui::WidgetPtr numberedStep(int number, std::string text, bool compact) {
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::only({.bottom = compact ? 4.0 : 8.0}),
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Container::create(
                             {.alignment = ui::Alignment::center,
                              .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.2),
                                                              .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(11))},
                              .width = 22,
                              .height = 22,
                              .child = ui::Text::create({.data = std::to_string(number),
                                                         .style = style(12, KorvelPalette::caption, ui::FontWeight::w700)})}),
                         ui::SizedBox::create({.width = 10}),
                         ui::Expanded::create({.child = ui::Text::create(
                                                   {.data = std::move(text), .style = style(compact ? 13 : 14, KorvelPalette::white)})})}})});
}

}  // namespace

bool StoreUnavailableSheetProps::hasOrderHandoff() const {
  // payInApp is tested first, so an address given together with it is ignored. Testing the
  // optional before isBlank keeps the dereference valid. An address of three spaces gives false,
  // just like no address.
  return !payInApp && orderHandoffUrl && !text::isBlank(*orderHandoffUrl);
}

ui::WidgetPtr StoreUnavailableSheet::build(ui::BuildContext& context) const {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  const bool inApp = static_cast<bool>(props.payInApp);
  // hasOrderHandoff is false whenever payInApp is set, so inApp and compact are never true
  // together and the pay-in-app sheet has the larger sizes.
  const bool compact = props.hasOrderHandoff();
  // Looked up during the build because it needs the context. The handlers below take copies of the
  // closer and do not use the context when they run.
  const SheetCloser close{&ui::Navigator::of(context), ui::ModalRoute::of(context)};
  const std::string productId = props.productId;

  // Makes one tap handler per method, each with its own copies, so none of them refers back to the
  // widget. The method goes both into the event as its reason and to the callback; the main button
  // passes no value.
  auto payHere = [close, productId, payInApp = props.payInApp](std::optional<std::string> method) {
    return [close, productId, payInApp, method] {
      record("store_unavailable_pay_in_app", productId, method);
      // Closing must come before the payment call. If payInApp put a route on top first,
      // SheetCloser would see a different current route and leave the sheet open beneath it.
      close();
      if (payInApp) payInApp(method).ignore();
    };
  };
  auto openSite = [close, productId, url = props.siteUrl] {
    record("store_unavailable_site_opened", productId);
    // The sheet stays up until the launch future completes, and the handler does not read the
    // future's result.
    launchUrl(url, LaunchMode::externalApplication).onComplete([close](const toolkit::async::Future<bool>&) { close(); });
  };
  // Trimmed once here, so the launch gets the address without outer spaces. The lambda is made in
  // every mode, which is why a missing address becomes an empty string. The std::string copy owns
  // its characters; the temporary from value_or ends with this statement.
  auto openHandoff = [close, productId, url = std::string(text::trim(props.orderHandoffUrl.value_or("")))] {
    if (url.empty()) return;
    record("store_unavailable_order_handoff_opened", productId);
    CheckoutWindow::launchExternalUrl(url).onComplete([close](const toolkit::async::Future<bool>&) { close(); });
  };

  // The other gaps follow from this one: gap / 2 gives 4 or 7, and gap + 4 gives 12 or 18.
  const double gap = compact ? 8 : 14;
  ui::WidgetList children{
      ui::Row::create({.children = {ui::Icon::create({.icon = inApp ? AppIcons::lock : AppIcons::globe,
                                                      .size = compact ? 22.0 : 26.0,
                                                      .color = KorvelPalette::caption}),
                                    ui::SizedBox::create({.width = 10}),
                                    ui::Expanded::create({.child = ui::Text::create(
                                                              {.data = texts.tr(inApp ? "store_unavailable_inapp_title" : "store_unavailable_title"),
                                                               .style = style(compact ? 18 : 20, KorvelPalette::white, ui::FontWeight::w700)})})}}),
      ui::SizedBox::create({.height = gap}),
      ui::Text::create({.data = texts.tr(inApp ? "store_unavailable_inapp_body" : "store_unavailable_body"),
                        .style = style(compact ? 13 : 14, KorvelPalette::muted)}),
      ui::SizedBox::create({.height = gap}),
  };
  // The steps describe the way through the web site, so they are left out when the payment happens
  // in the app.
  if (!inApp) {
    children.push_back(numberedStep(1, texts.tr("store_unavailable_step_signin"), compact));
    children.push_back(numberedStep(2, texts.tr("store_unavailable_step_pay"), compact));
    children.push_back(numberedStep(3, texts.tr("store_unavailable_step_back"), compact));
    children.push_back(ui::SizedBox::create({.height = gap / 2}));
  }
  children.push_back(ui::Text::create({.data = texts.tr(inApp ? "store_unavailable_inapp_methods" : "store_unavailable_methods"),
                                       .style = style(12, KorvelPalette::caption, ui::FontWeight::w600)}));
  children.push_back(ui::SizedBox::create({.height = 8}));
  ui::WidgetList chips;
  if (inApp) {
    // The id goes to the handler and the key while the user sees the label: an id "card" gives the
    // key "store-unavailable-pay-card". Ids must differ from each other to keep the keys distinct.
    for (const auto& [method, label] : props.payMethods) {
      chips.push_back(methodChip(label, payHere(method), false, keyOf(kPayMethodKeyPrefix + method)));
    }
  } else {
    // The {} is an empty callback, so these chips only inform. Without labels the heading above
    // stays, over an empty Wrap.
    for (const std::string& label : props.methodLabels) chips.push_back(methodChip(label, {}, compact));
  }
  children.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(chips)}));
  children.push_back(ui::SizedBox::create({.height = gap + 4}));
  // One button serves both modes. The two handlers are lambdas of different types, so each is
  // turned into a std::function to give the conditional a common type. The infinite width asks for
  // all the width there is.
  children.push_back(PrimaryTextButton::create({.key = keyOf(inApp ? kPayInAppKey : kOpenSiteKey),
                                                .label = texts.tr(inApp ? "store_unavailable_pay_in_app" : "store_unavailable_open_site"),
                                                .onPressed = inApp ? std::function<void()>(payHere(std::nullopt)) : std::function<void()>(openSite),
                                                .width = std::numeric_limits<double>::infinity(),
                                                .height = compact ? 44.0 : 50.0,
                                                .fontSize = 15}));
  // Only an outline sets this apart from the main button above it. Flexible keeps a long label
  // within the row beside the icon.
  if (compact) {
    children.push_back(ui::SizedBox::create({.height = 8}));
    children.push_back(ui::Padding::create(
        {.key = keyOf(kHandoffKey),
         .padding = ui::EdgeInsets::all(0),
         .child = pressable(
             {.onPressed = openHandoff, .ringRadius = 14},
             ui::Container::create(
                 {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 11})),
                  .decoration = ui::BoxDecoration{.border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::accent, .width = 1}),
                                                  .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
                  .child = ui::Row::create(
                      {.mainAxisAlignment = ui::MainAxisAlignment::center,
                       .children = {ui::Icon::create({.icon = AppIcons::openInNew, .size = 18, .color = KorvelPalette::caption}),
                                    ui::SizedBox::create({.width = 8}),
                                    ui::Flexible::create({.child = ui::Text::create(
                                                              {.data = texts.tr("binding_rescue_site"),
                                                               .style = style(14, KorvelPalette::white, ui::FontWeight::w600)})})}})}))}));
  }
  children.push_back(ui::SizedBox::create({.height = 4}));
  // SheetCloser can be called without arguments, so it serves as the handler itself; closing this
  // way records no event.
  children.push_back(ui::Center::create(
      {.child = SecondaryTextButton::create({.key = keyOf(kCloseKey), .label = texts.tr("store_unavailable_close"), .onPressed = close})}));

  // A key in the props replaces kKey, so a caller that sets one must look the sheet up by its own
  // key. The column takes only the height it needs, and the scroll view takes over when the
  // content exceeds the height limit set in showStoreUnavailableSheet.
  return ui::Align::create(
      {.key = props.key ? props.key : keyOf(kKey),
       .alignment = ui::Alignment::bottomCenter,
       .child = ui::ConstrainedBox::create(
           {.constraints = ui::BoxConstraints{.maxWidth = 560},
            .child = ui::SafeArea::create(
                {.child = ui::Container::create(
                     {.decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                                      .borderRadius = ui::BorderRadiusGeometry(
                                                          ui::BorderRadius::vertical({.top = ui::Radius::circular(24)}))},
                      .child = ui::SingleChildScrollView::create(
                          {.child = ui::Padding::create({.padding = ui::EdgeInsets::fromLTRB(20, compact ? 14 : 20, 20, 12),
                                                         .child = ui::Column::create(
                                                             {.mainAxisSize = ui::MainAxisSize::min,
                                                              .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                              .children = std::move(children)})})})})})})});
}

toolkit::async::Future<void> showStoreUnavailableSheet(ui::BuildContext& context, StoreUnavailableSheetProps props) {
  record("store_unavailable_shown", props.productId, props.payInApp ? "pay_in_app" : "open_site");
  // This and the record call above read props, so both must stay before the move into the sheet.
  const bool handoff = props.hasOrderHandoff();
  ui::WidgetPtr sheet = StoreUnavailableSheet::create(std::move(props));
  // The handoff layout has a second button and gets more height: on a screen 800 high the limit is
  // 768 instead of 736.
  const double heightFraction = handoff ? 0.96 : 0.92;
  // The builder holds the finished sheet and returns the same widget each time, but reads the
  // screen height anew, so the limit follows a resized window. The route's background is fully
  // transparent and without rounding because the sheet paints its own surface with rounded top
  // corners.
  toolkit::async::Future<std::any> closed = ui::showModalBottomSheet(
      context, {.builder = [sheet, heightFraction](ui::BuildContext& inner) -> ui::WidgetPtr {
                  const double height = ui::MediaQuery::sizeOf(inner).height * heightFraction;
                  return ui::ConstrainedBox::create({.constraints = ui::BoxConstraints{.maxHeight = height}, .child = sheet});
                },
                .isScrollControlled = true,
                .maxWidth = 560,
                .backgroundColor = ui::Color(0x00000000),
                .topCornerRadius = 0});
  // Drops the route's result, so the caller learns when the sheet closed but not which button was
  // used.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
