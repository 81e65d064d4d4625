/*
 * Supplies the frame around the subscription page's views: the app bar with its close button, the
 * scaffold, the legal links and the cards for a missing location or a pending order. Callbacks
 * hold the page weakly and check that it is still mounted before they act, since a tap can come
 * after the page has gone. Builders return null for a part that does not apply. The two list
 * helpers at the end take such a null and add nothing, which lets callers list the parts without
 * conditions of their own.
 */
#include "app/pages/subscription/frame/page_frame_parts.h"

#include <any>
#include <limits>
#include <memory>
#include <utility>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/localization/website_locale_prefix.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"
#include "app/widgets/buttons.h"
#include "app/widgets/checkout/pending/pending_order_card.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/l10n/locale.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Pops the page without an order, while it is still shown.
std::function<void()> popPage(SubscriptionPageState& page) {
  // The weak reference keeps a stored callback from holding the page alive. The navigator is
  // looked up at the moment of the tap, through the context of the live page.
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  return [weak] {
    if (std::shared_ptr<SubscriptionPageState> p = SubscriptionPageState::mountedPage(weak)) {
      // The page's result is a bool inside std::any, so a caller that reads it has to ask for
      // exactly that type.
      ui::Navigator::of(p->context()).pop(std::any(false));
    }
  };
}

}  // namespace

ui::WidgetPtr pageAppBar(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The close button, the button of the location hint and the change action of the pending order
  // card all leave through popPage, so each gives the same result.
  return KorvelAppBar::create({.leading = PrimaryIconButton::create({.key = keyed(SubscriptionPage::kCloseKey),
                                                                     .icon = ui::Icons::arrowBack,
                                                                     .onPressed = popPage(page)}),
                               .title = AppBarTitleText::create({.text = texts.tr("order_a_plan")})});
}

ui::WidgetPtr pageScaffold(SubscriptionPageState& page, ui::BuildContext& context, ui::WidgetPtr body,
                           ui::WidgetPtr bottom) {
  // The body takes all the height between the app bar and the bottom part. Without a bottom part
  // it reaches down to the end of the page.
  ui::WidgetList children{pageAppBar(page, context), ui::Expanded::create({.child = std::move(body)})};
  if (bottom) children.push_back(std::move(bottom));
  return PrimaryBackground::create(
      {.child = ui::Column::create({.key = keyed(SubscriptionPage::kPageKey),
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                    .children = std::move(children)})});
}

std::string legalLinkUrl(std::string_view languageCode, std::string_view path) {
  // The parts are joined as they are, so the path has to bring its own leading slash, as
  // "/privacy-policy" does.
  return SiteEndpoint::url(websiteLocalePrefix(languageCode) + std::string(path));
}

ui::WidgetPtr legalLinks(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // The language is copied into the callbacks as a string, so a tap does not depend on the
  // localizations object of this build.
  const std::string language = toolkit::l10n::canonicalLanguageCode(texts.languageCode());
  const std::weak_ptr<ui::StateBase> weak = page.weak_from_this();
  // The address is made when the link is tapped: the website origin may have changed since.
  auto open = [weak, language](const char* path) {
    return [weak, language, path] {
      if (SubscriptionPageState::mountedPage(weak)) {
        // Nothing waits for the launch, and its result is dropped on purpose with ignore().
        launchUrl(legalLinkUrl(language, path), LaunchMode::externalApplication).ignore();
      }
    };
  };
  return ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                          .children = {UnderTextButton::create({.key = keyed(kPrivacyPolicyKey),
                                                                .label = texts.tr("privacy_policy"),
                                                                .onPressed = open("/privacy-policy")}),
                                       ui::SizedBox::create({.width = 16}),
                                       UnderTextButton::create({.key = keyed(kTermsOfUseKey),
                                                                .label = texts.tr("terms_of_use"),
                                                                .onPressed = open("/terms-of-use")})}});
}

ui::WidgetPtr chooseLocationHint(SubscriptionPageState& page, ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Choosing a location happens outside this page, so the button closes it with the same result as
  // the back arrow. The infinite width makes the button fill the card.
  return ui::Container::create(
      {.key = keyed(kChooseLocationHintKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.08)}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {ui::Text::create({.data = texts.tr("please_select_location"),
                                           .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15},
                                           .textAlign = ui::TextAlign::center}),
                         ui::SizedBox::create({.height = 12}),
                         PrimaryTextButton::create({.key = keyed(kChooseLocationKey),
                                                    .label = texts.tr("choose_location"),
                                                    .onPressed = popPage(page),
                                                    .width = std::numeric_limits<double>::infinity()})}})});
}

ui::WidgetPtr pendingOrderCard(SubscriptionPageState& page, ui::BuildContext&) {
  const SubscriptionPageProps& props = page.props();
  // Without a summary there is no pending order to show, and the null makes addShownCard leave out
  // the gap as well.
  if (!props.pendingSummary) return nullptr;
  std::optional<PendingPaymentFailure> failure;
  // The last failure is passed on only on the web route, with the kit unchanged and a pending
  // payment present. Otherwise the card appears without a failure.
  if (page._webRoute == true && props.kitUnchanged && props.pendingPayment) failure = props.pendingPayment->failure;
  // While the route banner is shown the card gets an empty function, so it has no change action of
  // its own. In the other case the action closes the page.
  return PendingOrderCard::create({.summary = *props.pendingSummary,
                                   .onChange = routeBannerShown(page) ? std::function<void()>() : popPage(page),
                                   .lastFailure = std::move(failure)});
}

// The free tariff can go on without a location, so an unchosen one matters for the paid tariffs
// alone.
bool needsLocation(const SubscriptionPageState& page) { return page.props().locationUnchosen && !page._freeTariff; }

// The banner needs a location label and a chosen location, and it gives way to a nopayCheckout.
// The checkout view uses this answer to leave out its heading, and the pending order card to leave
// out its change action.
bool routeBannerShown(const SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  if (props.nopayCheckout || !props.selectedLocationLabel) return false;
  return !props.locationUnchosen;
}

// Takes over the widget and drops a null, so optional parts can be passed on straight from their
// builders.
void addShown(ui::WidgetList& to, ui::WidgetPtr widget) {
  if (widget) to.push_back(std::move(widget));
}

// The gap belongs to the card: a null card adds neither, so hidden cards leave no empty space
// between their neighbours.
void addShownCard(ui::WidgetList& to, ui::WidgetPtr card) {
  if (!card) return;
  to.push_back(std::move(card));
  to.push_back(ui::SizedBox::create({.height = 12}));
}

}  // namespace korvel::app
