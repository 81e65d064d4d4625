// The shares-given tab of the sharing page.

#include <string>

#include "app/models/service_location_label.h"
#include "app/pages/settings/sharing/state/sharing_texts.h"
#include "app/pages/settings/sharing/elements/sharing_elements.h"
#include "app/pages/settings/sharing/view/sharing_sections.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/share/load/share_load_card.h"
#include "app/widgets/sharing/speed_limit_views.h"
#include "lib/time/micro_time.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using detail::SharingPageState;
using Texts = toolkit::l10n::Localizations;

namespace {

// Shared by every text this view builds itself. The weight defaults to w500, and callers pass
// another for titles and for the lock's subtitle.
ui::TextStyle cardText(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = std::string(KorvelPalette::kFontFamily), .fontSize = size, .fontWeight = weight};
}

// One line with an ellipsis, so a long masked address or place name is cut instead of making the
// card taller. The cut needs a bounded width, which the Expanded column in header() gives.
ui::WidgetPtr line(std::string text, double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::Text::create({.data = std::move(text), .style = cardText(size, color, weight), .maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
}

// Wall time comes from the current executor's clock, not from the system directly, so expiry texts
// follow whatever clock that executor runs on. It must be called where an executor is current, as
// it is during a build.
time::MicroTime now() { return time::toMicroTime(toolkit::async::Executor::current()->clock().wallNow()); }

// The header row every card has: a leading mark, the lines, the pill.
ui::WidgetPtr header(ui::WidgetPtr leading, ui::WidgetList lines, ui::WidgetPtr pill) {
  // The Expanded column takes the width left over by the mark, the two gaps and the pill, so long
  // lines shrink before the pill does. Start alignment keeps the mark and the pill at the top when
  // badges make the column taller.
  return ui::Row::create(
      {.crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {std::move(leading), ui::SizedBox::create({.width = 12}),
                    ui::Expanded::create({.child = ui::Column::create(
                                              {.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = std::move(lines)})}),
                    ui::SizedBox::create({.width = 8}), std::move(pill)}});
}

// Builds one accepted share: who has it, what it covers, its speed badges, when it was last used,
// and then either a spinner or the action buttons. The card keeps no state of its own; every build
// reads the overview again.
ui::WidgetPtr shareCard(SharingPageState& page, const Texts& texts, const OutgoingShare& share) {
  SharingOverview& overview = page.overview();
  const std::string id = std::to_string(share.id);
  ui::WidgetList lines{line(share.granteeEmailMasked, 15, KorvelPalette::white, ui::FontWeight::w600), vgap(2),
                       line(sharing_texts::scopeLabel(texts, share.scope, share.service.location), 12.5, KorvelPalette::muted)};
  // Each badge brings its own gap above it, so a share with no badges, or an overview without
  // speed limits, leaves no hole between the scope line and the last-used line.
  if (overview.speedLimitAvailable) {
    for (const sharing_texts::KeyedText& badge :
         sharing_texts::outgoingSpeedBadges(texts, share, overview.speedLimitServiceOf(share), overview.ownedServices)) {
      lines.push_back(vgap(4));
      lines.push_back(SpeedLimitBadge::create({.key = sharingKey(badge.key), .text = badge.text}));
    }
  }
  lines.push_back(vgap(4));
  // An absent date means the share was never used, and that is a text of its own, not an empty
  // date.
  const std::optional<time::MicroTime> used = sharing_texts::shareDate(share.lastUsedAt);
  lines.push_back(line(used ? texts.tr("sharing_last_used", {{"date", sharing_texts::shareWhen(texts, *used)}})
                            : texts.tr("sharing_never_used"),
                       12, KorvelPalette::dimCaption));
  ui::WidgetList children{header(sharingAvatar(share.granteeEmailMasked), std::move(lines),
                                 statusPill(texts.tr("sharing_status_active"), sharing_colors::green)),
                          vgap(12)};
  // busyId is one field for both kinds of card: a share is marked by its id, an invitation by its
  // negated id. With busyId 7 the spinner shows on share 7, with -7 on invitation 7. This holds as
  // long as ids are above zero.
  if (overview.busyId == share.id) {
    children.push_back(smallSpinner("sharing-busy-" + id));
  } else {
    // A busy id on any card disables the buttons of all the others, so a second action cannot be
    // started from here while one runs. The buttons stay in place with an empty callback, and the
    // layout does not jump.
    const bool idle = !overview.busyId.has_value();
    ui::WidgetList buttons;
    // The limit button needs both the feature and a speedLimit on this very share; revoking is
    // offered without a condition.
    if (overview.speedLimitAvailable && share.speedLimit) {
      // The share is captured by value. The reference points into the overview's list, which may
      // be replaced between this build and the tap.
      buttons.push_back(smallButton({.key = "sharing-speed-limit-" + id,
                                     .label = texts.tr("speed_limit_title"),
                                     .onPressed = idle ? page.guarded([share](SharingPageState& p) { p.openSpeedLimit(share); })
                                                       : std::function<void()>()}));
    }
    buttons.push_back(smallButton({.danger = true,
                                   .key = "sharing-revoke-" + id,
                                   .label = texts.tr("sharing_revoke"),
                                   .onPressed = idle ? page.guarded([share](SharingPageState& p) { p.revoke(share); })
                                                     : std::function<void()>()}));
    // Wrap moves the second button to a new row when a narrow card or a long translation leaves no
    // room beside the first.
    children.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(buttons)}));
  }
  return sharingCard("sharing-card-" + id, std::move(children));
}

// The counterpart of shareCard for an invitation nobody has accepted yet. It uses the same header
// and card frame, with a link mark in place of the avatar and cancelling as the only action.
ui::WidgetPtr inviteCard(SharingPageState& page, const Texts& texts, const PendingShareInvite& invite) {
  SharingOverview& overview = page.overview();
  const std::string id = std::to_string(invite.id);
  const std::optional<time::MicroTime> expires = sharing_texts::shareDate(invite.expiresAt);
  // Read once, so the expired check and the remaining time below are judged against the same
  // instant.
  const time::MicroTime at = now();
  // An invitation without a masked address is titled as a link invitation. The last line says
  // expired only when a date exists and lies strictly before now: at the exact moment of expiry,
  // or with no date at all, remainingText() chooses the words.
  ui::WidgetList lines{
      line(invite.invitedEmailMasked.empty() ? texts.tr("sharing_pending_link")
                                       : texts.tr("sharing_pending_email", {{"email", invite.invitedEmailMasked}}),
           15, KorvelPalette::white, ui::FontWeight::w600),
      vgap(2), line(sharing_texts::scopeLabel(texts, invite.scope, invite.service.location), 12.5, KorvelPalette::muted), vgap(4),
      line(expires && *expires < at ? texts.tr("sharing_expired")
                                    : texts.tr("sharing_expires_in", {{"time", sharing_texts::remainingText(texts, expires, at)}}),
           12, KorvelPalette::dimCaption)};
  // Fills the leading slot that sharingAvatar() fills on a share card.
  ui::WidgetPtr mark = ui::Container::create(
      {.alignment = ui::AlignmentGeometry(ui::Alignment::center),
       .decoration = ui::BoxDecoration{.color = sharing_colors::mutedBlue.withAlpha(0x30), .shape = ui::BoxShape::circle},
       .width = 38,
       .height = 38,
       .child = ui::Icon::create({.icon = AppIcons::link, .size = 20, .color = sharing_colors::mutedBlue})});
  ui::WidgetList children{header(std::move(mark), std::move(lines), statusPill(texts.tr("sharing_status_pending"), sharing_colors::mutedBlue)),
                          vgap(12)};
  // The negated id keeps an invitation apart from a share with the same number, see shareCard.
  // Comparing with the plain id would put the spinner on the wrong card.
  if (overview.busyId == -invite.id) {
    children.push_back(smallSpinner("sharing-busy-invite-" + id));
  } else {
    // Cancelling stays possible for an expired invitation, since only a busy id disables it. The
    // invitation is captured by value for the same reason as the share above.
    children.push_back(ui::Wrap::create(
        {.children = {smallButton({.key = "sharing-cancel-invite-" + id,
                                   .label = texts.tr("sharing_cancel_invite"),
                                   .onPressed = overview.busyId ? std::function<void()>()
                                                                : page.guarded([invite](SharingPageState& p) { p.cancelInvite(invite); })})}}));
  }
  return sharingCard("sharing-invite-" + id, std::move(children));
}

// The switch shows guestProtocolLock from the overview and hands changes to the page's action, so
// its position follows the page state and not the tap alone. Title and subtitle have no line limit
// and wrap beside the switch.
ui::WidgetPtr guestLockBlock(SharingPageState& page, const Texts& texts) {
  return sharingCard(
      "sharing-lock-guest-protocol",
      {ui::Row::create(
          {.children = {ui::Expanded::create({.child = ui::Column::create(
                                                  {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                   .children = {ui::Text::create({.data = texts.tr("sharing_lock_guest_protocol_title"),
                                                                                  .style = cardText(14.5, KorvelPalette::white, ui::FontWeight::w600)}),
                                                                vgap(3),
                                                                ui::Text::create({.data = texts.tr("sharing_lock_guest_protocol_subtitle"),
                                                                                  .style = cardText(12.5, KorvelPalette::muted, ui::FontWeight::w400)})}})}),
                        ui::SizedBox::create({.width = 10}),
                        ui::Switch::create({.key = sharingKey("sharing-lock-guest-protocol-toggle"),
                                            .value = page.overview().guestProtocolLock,
                                            .onChanged = page.lockSwitchAction()})}})});
}

}  // namespace

// Returns a flat list of blocks that the page's build() appends to its scrolling list. It needs a
// page whose context is usable, because the texts are looked up through it, and it is run again on
// each build that shows this tab.
ui::WidgetList outgoingSection(SharingPageState& page) {
  const Texts& texts = ui::Localizations::of(page.context());
  SharingOverview& overview = page.overview();
  ui::WidgetList blocks;
  // The load cards and both section titles belong together: the people title only separates the
  // shares from the loads above it, so without loads neither title is shown.
  if (!overview.shareLoadServices.empty()) {
    blocks.push_back(sectionTitle(texts.tr("share_load_section_title")));
    blocks.push_back(hintText(texts.tr("share_load_section_hint")));
    // The labels are made for the whole list in one call and matched to the services by index, so
    // both must keep the same order.
    const std::vector<ServiceLocationLabel> labels = serviceLocationLabels(overview.shareLoadServices, texts.languageCode());
    for (std::size_t i = 0; i < overview.shareLoadServices.size(); ++i) {
      const ActiveServicePtr& service = overview.shareLoadServices[i];
      // The city is preferred and the label's title is the fallback. The place stays unset when
      // there is no label at this index, and the card is then built without a location name.
      std::optional<std::string> place;
      if (i < labels.size()) place = labels[i].city ? *labels[i].city : labels[i].title;
      // The load is dereferenced directly, so shareLoadServices may hold only services whose
      // shareLoad() is set.
      blocks.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.bottom = 10}),
           .child = ShareLoadCard::create({.key = sharingKey("sharing-share-load-" + service->id()),
                                           .load = *service->shareLoad(),
                                           .locationName = std::move(place),
                                           .onBuyMore = page.guarded([](SharingPageState& p) { p.openBuyMore(); }),
                                           .showHourlyChart = false})}));
    }
    blocks.push_back(sectionTitle(texts.tr("sharing_people_title")));
  }
  // The empty block is added without returning, so the lock and the share button can still follow
  // it.
  if (overview.outgoing.isEmpty()) {
    blocks.push_back(emptyBlock(AppIcons::people, texts.tr("sharing_empty_outgoing"), "sharing-empty-outgoing"));
  }
  for (const OutgoingShare& share : overview.outgoing.shares) blocks.push_back(shareCard(page, texts, share));
  for (const PendingShareInvite& invite : overview.outgoing.invites) blocks.push_back(inviteCard(page, texts, invite));
  // One of the three is enough. A user with no page service and no owned services who has only
  // pending invitations does not get the lock; it appears with the first share.
  if (page.pageService() || !overview.ownedServices.empty() || !overview.outgoing.shares.empty()) {
    blocks.push_back(guestLockBlock(page, texts));
  }
  blocks.push_back(vgap(6));
  // Added in every case, also under the empty block, so a first share can be started from here.
  blocks.push_back(wideButton(AppIcons::groupAdd, "sharing-share-subscription", texts.tr("share_subscription"),
                              page.guarded([](SharingPageState& p) { p.openShareSubscription(); })));
  return blocks;
}

}  // namespace korvel::app
