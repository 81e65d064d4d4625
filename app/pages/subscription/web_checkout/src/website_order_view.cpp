/*
 * Builds the view that sends the user to the website to order, with a title, a short text, one
 * button and the legal links. A tap on the button finds the page through a weak pointer and starts
 * openWebsiteOrder, which waits for the site's address and then launches the order page.
 */
#include "app/pages/subscription/web_checkout/website_order_view.h"

#include <memory>
#include <utility>

#include "app/pages/subscription/frame/page_frame_parts.h"
#include "app/pages/subscription/pricing/web_plans.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/web_checkout/order_handoff.h"
#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/site/site_endpoint.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;

// "open_website": the order page for the opening term, once the website origin is known.
toolkit::async::Task<void> openWebsiteOrder(std::shared_ptr<SubscriptionPageState> page) {
  // The term is read before the wait, so the link matches what the page held when the user tapped.
  // Without an initial term the default gateway term is used.
  const int term = page->props().initialTermMonths.value_or(defaultGatewayTermMonths(*page));
  {
    auto awaiting1 = SiteEndpoint::ready();
    co_await awaiting1;
  }
  // The page may have been closed while the address was being found; without this test a browser
  // could open for a page the user has already left.
  if (!page->mounted()) co_return;
  {
    // The URL is built only now, because before SiteEndpoint::ready finishes the origin it starts
    // with may not be settled.
    auto awaiting2 = launch(page, orderHandoffUrlFor(*page, term));
    co_await awaiting2;
  }
}

ui::WidgetPtr centred(std::string data, double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .textAlign = ui::TextAlign::center});
}

}  // namespace

ui::WidgetPtr buildWebsiteOrderView(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The button's callback keeps only this weak pointer. The page state leads to the widgets it
  // builds, so a shared pointer in the callback could form a cycle that keeps both alive.
  std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The column takes only the height it needs, which lets Center place it in the middle of a tall
  // window; in a low one the scroll view keeps the button and the legal links within reach.
  ui::WidgetPtr body =
      ui::Center::create(
          {.child =
               ui::SingleChildScrollView::create(
                   {.padding = ui::EdgeInsets::all(24),
                    .child = ui::Column::create(
                        {.key = ui::ValueKey<std::string>::make(kWebsiteOrderViewKey),
                         .mainAxisSize = ui::MainAxisSize::min,
                         .crossAxisAlignment = ui::CrossAxisAlignment::center,
                         .children = {AppLogo::create({.height = 72}), ui::SizedBox::create({.height = 24}),
                                      centred(texts.tr("order_on_website_title"), 22, KorvelPalette::white,
                                              ui::FontWeight::w600),
                                      ui::SizedBox::create({.height = 12}),
                                      centred(texts.tr("order_on_website_desc"), 15, KorvelPalette::muted),
                                      ui::SizedBox::create({.height = 28}),
                                      PrimaryTextButton::create(
                                          {.key = ui::ValueKey<std::string>::make(kOpenWebsiteKey),
                                           .label = texts.tr("open_website"),
                                           .onPressed =
                                               [weak] {
                                                 // A tap that arrives after the page has gone finds
                                                 // no mounted state and does nothing. The task gets
                                                 // its own shared pointer, so the state lasts until
                                                 // the task ends, and ignore() lets the tap return
                                                 // without waiting for it.
                                                 if (auto mounted = SubscriptionPageState::mountedPage(weak)) {
                                                   openWebsiteOrder(mounted).ignore();
                                                 }
                                               }}),
                                      ui::SizedBox::create({.height = 20}), legalLinks(page, context)}})})});
  return pageScaffold(page, context, std::move(body));
}

}  // namespace korvel::app
