/*
 * Draws the invite banner and keeps it in step with two sources: the pending invite, read
 * asynchronously from ReferralLinks, and the server switch, read on each build. A new plan
 * revision starts another read that ends in setState, while a switch change just asks for a
 * rebuild. The buttons report an event first, then run the owner's order action or ask
 * ReferralLinks for the dismissal. Closing does not touch _invite itself; that field is set in
 * _reload alone.
 */
#include "app/features/referral_prompts/banner/invite_offer_banner_view.h"

#include <optional>
#include <string>

#include "app/features/referral_prompts/banner/invite_offer_texts.h"
#include "app/services/account/invite_offer_banner.h"
#include "app/services/links/referral_links.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/checkout/page_parts/part_text.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The listeners and the order button hold this state weakly, so they do not keep a removed banner
// alive. A running _reload holds it strongly until its reads end.
class InviteOfferBannerViewState final : public ui::State<InviteOfferBannerView> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // There is no mounted test here because _reload makes it after its awaits, just before the
    // state is changed.
    _planListener = ReferralLinks::instance().planRevision.addScopedListener([weak] {
      if (auto self = std::static_pointer_cast<InviteOfferBannerViewState>(weak.lock())) _reload(std::move(self)).ignore();
    });
    _switchListener = InviteOfferBanner::serverEnabled().addScopedListener([weak] {
      // The empty setState only asks for a rebuild, in which build reads the switch's new value.
      // It runs at once, so mounted() has to be tested here.
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    });
    // The first read. Until it ends _invite is none and the banner takes no space.
    _reload(std::static_pointer_cast<InviteOfferBannerViewState>(shared_from_this())).ignore();
  }

  void dispose() override {
    _planListener.reset();
    _switchListener.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    // Both conditions are tested on each build: turning the switch off hides a banner whose invite
    // is still held, and turning it on again shows it without a new read.
    if (!InviteOfferBanner::serverEnabled().value() || !_invite) return ui::SizedBox::shrink();
    const PendingInvite invite = *_invite;
    return NoticeImpression::create({.reason = "invite_offer",
                                     .severity = "info",
                                     .presentation = "banner",
                                     .identity = invite.plan,
                                     .child = ui::Padding::create({.padding = ui::EdgeInsetsGeometry(widget().props.padding),
                                                                   .child = card(context, invite)})});
  }

 private:
  // The pending invite, or none once the banner was dismissed. The last reload to finish wins.
  static Task<void> _reload(std::shared_ptr<InviteOfferBannerViewState> banner) {
    // The shared pointer taken by value keeps the state object alive across the awaits, so
    // mounted() can still be asked after the widget is gone.
    toolkit::async::Future<std::optional<PendingInvite>> reading = ReferralLinks::instance().pendingInvite();
    const std::optional<PendingInvite> invite = co_await reading;
    bool dismissed = false;
    if (invite) {
      toolkit::async::Future<bool> dismissal = ReferralLinks::instance().inviteBannerDismissed();
      dismissed = co_await dismissal;
    }
    // The banner may have left the screen during the awaits, and setState is meant for a mounted
    // state.
    if (!banner->mounted()) co_return;
    // A dismissed invite is stored as none, so build needs a single test for both cases.
    banner->setState([&] { banner->_invite = dismissed ? std::nullopt : invite; });
  }

  void _order(const PendingInvite& invite) {
    // The event goes out even when no onOrder was given. The test below is needed because calling
    // an empty std::function throws.
    AppActionEvents::send("invite_offer_clicked", {{"plan", invite.plan}});
    if (widget().props.onOrder) widget().props.onOrder();
  }

  // Static, as it needs nothing from the state: a press is reported and the dismissal requested
  // without asking whether the banner is still mounted. The dismissal is not awaited.
  static void _close(const PendingInvite& invite) {
    AppActionEvents::send("invite_offer_dismissed", {{"plan", invite.plan}});
    ReferralLinks::instance().dismissInviteBanner().ignore();
  }

  ui::WidgetPtr card(ui::BuildContext& context, const PendingInvite& invite) {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The label comes first, and a chip joins it only when the invite has a code. Plan "free" with
    // code "ABC12" and 12 percent gives "FREE" and a chip translated from "invite_offer_discount"
    // with percent set to "12".
    ui::WidgetList plan{ui::Text::create(
        {.data = invitePlanLabel(invite.plan), .style = partText(KorvelPalette::white, 15, ui::FontWeight::w800)})};
    if (const std::optional<InviteOfferChip> chip = inviteOfferChip(invite)) {
      plan.push_back(ui::Container::create(
          {.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2})),
           .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.22),
                                           .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(10))},
           .child = ui::Text::create({.data = texts.tr(chip->key, {{chip->argument, chip->value}}),
                                      .style = partText(KorvelPalette::caption, 12, ui::FontWeight::w700)})}));
    }
    // Captures its own copy of the invite, so the event names the plan that was drawn even if
    // _invite has changed since.
    auto order = [weak, invite] {
      if (auto self = std::static_pointer_cast<InviteOfferBannerViewState>(weak.lock()); self && self->mounted()) {
        self->_order(invite);
      }
    };
    // The label and the chip sit in a Wrap, so in a narrow banner the chip can move below the
    // label instead of overflowing the row.
    ui::WidgetPtr middle = ui::Column::create(
        {.mainAxisSize = ui::MainAxisSize::min,
         .crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {ui::Text::create({.data = texts.tr("invite_offer_title"),
                                        .style = partText(KorvelPalette::muted, 12, ui::FontWeight::w600)}),
                      ui::SizedBox::create({.height = 4}),
                      ui::Wrap::create({.spacing = 8,
                                        .runSpacing = 4,
                                        .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                        .children = std::move(plan)}),
                      ui::SizedBox::create({.height = 4}),
                      ui::Text::create({.data = texts.tr(inviteOfferDescriptionKey(invite.plan)),
                                        .style = partText(KorvelPalette::muted, 13, ui::FontWeight::w400, 1.35)}),
                      ui::SizedBox::create({.height = 10}),
                      TvFocusRing::create(
                          {.borderRadius = 12,
                           .child = ui::FilledButton::create(
                               {.key = keyOf(InviteOfferBannerView::kOrderKey),
                                .onPressed = order,
                                .style = ui::ButtonStyle{.backgroundColor = KorvelPalette::accent,
                                                         .foregroundColor = KorvelPalette::white,
                                                         .cornerRadius = 12},
                                .child = ui::Text::create({.data = texts.tr("invite_offer_cta"),
                                                           .style = partText(KorvelPalette::white, 14,
                                                                             ui::FontWeight::w700)})})})}});
    ui::WidgetPtr gift = ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.18), .shape = ui::BoxShape::circle},
         .width = 40,
         .height = 40,
         .child = ui::Center::create(
             {.child = ui::Icon::create({.icon = AppIcons::cardGiftcard, .size = 22, .color = KorvelPalette::caption})})});
    ui::WidgetPtr close = ui::IconButton::create({.key = keyOf(InviteOfferBannerView::kCloseKey),
                                                  .icon = ui::Icons::close,
                                                  .onPressed = [invite] { _close(invite); },
                                                  .iconSize = 18,
                                                  .size = 32,
                                                  .color = KorvelPalette::muted,
                                                  .tooltip = texts.tr("invite_offer_close")});
    // The right padding is 6 against 14 on the left because the close button brings space of its
    // own: an 18 icon centred in a 32 button has 7 on each side, which puts the cross 13 from the
    // edge. Expanded gives the text column the width left between the gift and the button.
    return ui::Container::create(
        {.key = keyOf(InviteOfferBannerView::kKey),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(14, 14, 6, 14)),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                         .border = ui::Border::all({.color = KorvelPalette::white.withOpacity(0.08)}),
                                         .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16)),
                                         .boxShadow = {ui::BoxShadow{.color = ui::Color(0x66000000),
                                                                     .offset = ui::Offset(0, 6),
                                                                     .blurRadius = 18}}},
         .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                   .children = {gift, ui::SizedBox::create({.width = 12}),
                                                ui::Expanded::create({.child = middle}), close}})});
  }

  // None before the first read ends, without a pending invite, and after a dismissal was read.
  std::optional<PendingInvite> _invite;
  toolkit::async::ListenerHandle _planListener;
  toolkit::async::ListenerHandle _switchListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> InviteOfferBannerView::createState() const {
  return std::make_shared<InviteOfferBannerViewState>();
}

}  // namespace korvel::app
