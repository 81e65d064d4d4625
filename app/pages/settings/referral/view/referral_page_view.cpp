// The referral page's build: the top bar, then the loading indicator, the failed state or the
// content list (tier card, invite card, money card, programme guide, the notice and error
// banners, the history tabs), every card from the one summary read here.

#include <utility>

#include "app/pages/settings/referral/guide/referral_program_guide.h"
#include "app/pages/settings/referral/parts/referral_page_parts.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/pages/settings/referral/state/referral_page_state.h"
#include "app/pages/settings/referral/view/referral_cards.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/refresh_indicator/refresh_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

// Shown when there is no summary to draw. The error may be empty, in which case a general
// translated text stands in, so the state is never without an explanation. Retry starts a load
// through the weak reference and ignores the result, since the outcome shows up in the page state.
ui::WidgetPtr errorState(const toolkit::l10n::Localizations& t, const std::optional<std::string>& error,
                         ReferralPageState::Weak weak) {
  // The column takes only the height of its children; with full height its content would start at
  // the top and the centring would have no effect.
  return ui::Center::create(
      {.key = referralKey(ReferralPage::kErrorStateKey),
       .child = ui::Padding::create(
           {.padding = ui::EdgeInsets::all(24),
            .child = ui::Column::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .children = {ui::Icon::create({.icon = AppIcons::cloudOff, .size = 48, .color = KorvelPalette::muted}),
                              ui::SizedBox::create({.height = 12}),
                              ui::Text::create({.data = error.value_or(t.tr("unknown_error_2")),
                                                .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 15},
                                                .textAlign = ui::TextAlign::center}),
                              ui::SizedBox::create({.height = 8}),
                              ui::TextButton::create({.key = referralKey(ReferralPage::kRetryKey),
                                                      .onPressed = [weak] { ReferralPageState::_load(weak).ignore(); },
                                                      .child = ui::Text::create({.data = t.tr("try_again")})})}})})});
}

}  // namespace

// Chooses the body from _loading and _summary, then puts it under an app bar that is the same in
// all three cases, so the back button works while loading and after a failure too.
ui::WidgetPtr ReferralPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
  Weak weak = self();
  ui::WidgetPtr body;
  // The indicator is for a load with nothing to show yet. When a summary is already there, a
  // reload keeps the cards on screen. While a retry is loading, this branch wins even if _error
  // still holds the last failure.
  if (_loading && !_summary) {
    body = ui::Center::create(
        {.key = referralKey(ReferralPage::kLoadingKey), .child = PrimaryLoading::create({.side = 40})});
  } else if (!_summary) {
    // Reached when no load is running and there is no summary, whether or not _error is set.
    body = errorState(t, _error, weak);
  } else {
    // A copy that lives until the build returns. The cards receive it by reference, which is why
    // their tap handlers copy the strings they need.
    const ReferralSummary summary = *_summary;
    ui::WidgetList cards = {tierCard(t, summary), inviteCard(*this, t, summary), moneyCard(*this, t, summary),
                            referralCard(ReferralProgramGuide::create({.summary = summary}))};
    // The notice and the error are checked separately, so both banners can stand at once, notice
    // first. With a summary at hand an error is only a banner among the cards and does not replace
    // them.
    if (_notice) cards.push_back(referralBanner(*_notice, kReferralGreen, referralKey(ReferralPage::kNoticeKey)));
    if (_error) cards.push_back(referralBanner(*_error, kReferralRed, referralKey(ReferralPage::kErrorKey)));
    cards.push_back(tabsCard(*this, t, summary));
    // Stretching makes the cards equally wide, up to the 640 set below. The side padding of 16
    // lies outside that limit: a body 1000 wide leaves 968, so the column takes 640 and has 164
    // free on each side of it within the padding. A body 400 wide gives the column 368.
    ui::WidgetPtr column =
        ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(cards)});
    // Unlike the retry button, this returns the future of the load instead of ignoring it, so the
    // indicator can tell when the refresh has ended.
    body = ui::RefreshIndicator::create(
        {.onRefresh = [weak]() -> async::Future<void> { return _load(weak).future(); },
         .child = ui::SingleChildScrollView::create(
             {.padding = ui::EdgeInsets::fromLTRB(16, 4, 16, 32),
              .child =
                  ui::Align::create({.alignment = ui::Alignment::topCenter,
                                     .child = ui::ConstrainedBox::create(
                                         {.constraints = ui::BoxConstraints{.maxWidth = 640}, .child = column})})})});
  }
  // The body is Expanded because a scroll view inside a column needs a bounded height; it gets
  // what the app bar leaves.
  return PrimaryBackground::create(
      {.key = referralKey(ReferralPage::kPageKey),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.automaticallyImplyLeading = false,
                                               .leading = PrimaryIconButton::create(
                                                   {.icon = ui::Icons::arrowBack,
                                                    .onPressed =
                                                        [weak] {
                                                          // The context is taken from the page at the time of
                                                          // the tap, not captured from this build, and is
                                                          // usable only while the page is mounted. maybePop
                                                          // leaves it to the navigator whether there is
                                                          // anything to pop.
                                                          if (auto me = weak.lock(); me && me->mounted()) {
                                                            ui::Navigator::of(me->context()).maybePop();
                                                          }
                                                        }}),
                                               .title = AppBarTitleText::create({.text = t.tr("referral_title")})}),
                         ui::Expanded::create({.child = std::move(body)})}})});
}

}  // namespace korvel::app::detail
