/*
 * Shows stopped services through a notice card, a section with a row for each service, and a small
 * view for loading and load errors. The card and the section redraw when the place catalogue
 * changes; the rows follow through the section. The section fixes the account scope and wraps the
 * caller's test into one that also checks the section itself, then gives both to the rows, and a
 * row passes them on to the renew and delete flows. Place names, dates and the paused count come
 * from free functions that card and section share.
 */
#include "app/widgets/home/suspended/suspended_views.h"

#include <algorithm>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/suspended/suspended_actions.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"
#include "lib/time/civil_time.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::l10n::Args;

namespace {

// Glyphs of the icon font.
const ui::IconData kPauseIcon{0xe034};
const ui::IconData kCloudOffIcon{0xe2c1};
const ui::IconData kClockIcon{0xe8b5};
const ui::IconData kDeleteIcon{0xe872};
const ui::IconData kGroupIcon{0xe7ef};
const ui::IconData kGlobeIcon{0xe80b};
const ui::IconData kPersonIcon{0xe7fd};
const ui::IconData kCheckCircleIcon{0xe86c};

// One text style for all labels here: the palette's font and a line height of 1.3 times the font
// size, so size 15 gives lines of 19.5.
ui::TextStyle style(ui::Color colour, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.3};
}

ui::KeyRef keyOf(const std::string& text) { return ui::ValueKey<std::string>::make(text); }

ui::WidgetPtr label(const std::string& text, ui::Color colour, double size,
                    ui::FontWeight weight = ui::FontWeight::w400, std::optional<int> maxLines = std::nullopt,
                    ui::KeyRef key = nullptr) {
  // The ellipsis is set only together with a line limit; without maxLines the text wraps to as
  // many lines as it needs.
  return ui::Text::create(
      {.key = std::move(key),
       .data = text,
       .style = style(colour, size, weight),
       .maxLines = maxLines,
       .overflow = maxLines ? std::optional<ui::TextOverflow>(ui::TextOverflow::ellipsis) : std::nullopt});
}

ui::ButtonStyle pillStyle(ui::Color fill, ui::Color text) {
  return ui::ButtonStyle{.backgroundColor = fill,
                         .foregroundColor = text,
                         .padding = ui::EdgeInsets::symmetric({.horizontal = 18, .vertical = 8}),
                         .minHeight = 36};
}

// Redraws its view when the place catalogue's names change.
template <class W>
class PlaceFollowingState : public ui::State<W> {
 public:
  // The catalogue is shared by many views, so the listener holds only a weak pointer: it does not
  // keep a closed view alive and does nothing once the view is gone or unmounted.
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = this->weak_from_this();
    _listener = ServicePlaceCatalog::instance().revision().addScopedListener([weak] {
      auto self = std::static_pointer_cast<PlaceFollowingState>(weak.lock());
      // No field changes here; the empty setState asks for a build, which looks the place names up
      // again.
      if (self && self->mounted()) self->setState([] {});
    });
  }

 private:
  toolkit::async::ListenerHandle _listener;
};

// The card speaks for the whole list at once and draws nothing for an empty one. Its wording
// depends on whether there is one service or more, and on whether the nearest deadline is known.
class SuspendedNoticeCardState final : public PlaceFollowingState<SuspendedNoticeCard> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const SuspendedNoticeCardProps& p = widget().props;
    if (p.services.empty()) return ui::SizedBox::create({});
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Services with a deadline come first, so if the front one has none, none of them has; the
    // texts without a date rely on this.
    const std::vector<SuspendedService> sorted = sortedByDeadline(p.services);
    // A copy, since the renew button's callback keeps it after this build's list is gone.
    const SuspendedService first = sorted.front();
    const bool one = sorted.size() == 1;
    const std::string place = suspendedPlace(context, first).title();
    const std::string title = one ? texts.tr("suspended_banner_title_one")
                                  : texts.tr("suspended_banner_title_many",
                                             {{"count", std::to_string(pausedCount(sorted))}});
    std::string body;
    if (one) {
      body = first.restoreUntil() ? texts.tr("suspended_banner_body_one",
                                             {{"place", place}, {"date", formatServiceDate(*first.restoreUntil())}})
                                  : texts.tr("suspended_banner_body_one_nodate", {{"place", place}});
    } else {
      body = first.restoreUntil()
                 ? texts.tr("suspended_banner_body_many", {{"date", formatServiceDate(*first.restoreUntil())}})
                 : texts.tr("suspended_banner_body_many_nodate");
    }
    // Copied out of the props, so the callback does not depend on a widget that may have been
    // replaced by the time of the tap.
    auto onRenew = p.onRenew;
    ui::WidgetList buttons = {ui::FilledButton::create(
        {.key = keyOf("suspended-banner-renew"),
         .onPressed =
             [onRenew, first] {
               // An empty std::function throws when called, so a card without this callback
               // ignores the tap.
               if (onRenew) onRenew(first);
             },
         .style = pillStyle(kSuspendedAmber, KorvelPalette::base),
         .child = label(texts.tr("suspended_renew"), KorvelPalette::base, 14, ui::FontWeight::w700)})};
    // The button that shows all needs more than one service; a single one is already named in the
    // body.
    if (!one) {
      buttons.push_back(ui::SizedBox::create({.width = 10}));
      buttons.push_back(ui::OutlinedButton::create(
          {.key = keyOf("suspended-banner-show"),
           .onPressed = p.onShowAll,
           .style = ui::ButtonStyle{.foregroundColor = kSuspendedAmber,
                                    .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
                                    .minHeight = 36},
           .child = label(texts.tr("suspended_show_all"), kSuspendedAmber, 14, ui::FontWeight::w600)}));
    }
    ui::WidgetPtr header = ui::Row::create(
        {.crossAxisAlignment = ui::CrossAxisAlignment::start,
         .children = {
             ui::Container::create(
                 {.decoration =
                      ui::BoxDecoration{.color = kSuspendedAmber.withOpacity(0.18), .shape = ui::BoxShape::circle},
                  .width = 36,
                  .height = 36,
                  .child = ui::Center::create(
                      {.child = ui::Icon::create({.icon = kPauseIcon, .size = 20, .color = kSuspendedAmber})})}),
             ui::SizedBox::create({.width = 12}),
             ui::Expanded::create({.child = ui::Column::create(
                                       {.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                        .children = {label(title, KorvelPalette::white, 15, ui::FontWeight::w700, 2),
                                                     ui::SizedBox::create({.height = 4}),
                                                     label(body, KorvelPalette::caption, 13, ui::FontWeight::w400, 3,
                                                           keyOf("suspended-banner-body"))}})}),
             ui::IconButton::create({.key = keyOf("suspended-banner-dismiss"),
                                     .icon = ui::Icons::close,
                                     .onPressed = p.onDismiss,
                                     .iconSize = 18,
                                     .size = 32,
                                     .color = KorvelPalette::muted,
                                     .semanticLabel = texts.tr("close")})}});
    // The close button is 32 wide around an icon of 18, which leaves 7 on each side; with the
    // right padding of 6 the cross stands 13 from the edge, close to the 14 on the left.
    return ui::Container::create(
        {.key = keyOf("suspended-banner"),
         .padding = ui::EdgeInsets::fromLTRB(14, 12, 6, 12),
         .decoration = ui::BoxDecoration{.color = kSuspendedAmber.withOpacity(0.10),
                                         .border = ui::Border::all({.color = kSuspendedAmber.withOpacity(0.45)}),
                                         .borderRadius = ui::BorderRadius::circular(16)},
         .constraints = ui::BoxConstraints{.maxWidth = SuspendedNoticeCard::kMaxWidth},
         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                      .children = {header, ui::SizedBox::create({.height = 10}),
                                                   ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                                                    .children = buttons})}})});
  }
};

// The card stays in place during a retry: while busy the button shows a spinner and has no
// handler, so a second tap cannot start another load.
ui::WidgetPtr loadError(const toolkit::l10n::Localizations& texts, bool busy, std::function<void()> onRetry) {
  ui::WidgetPtr buttonContent =
      busy ? ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                              .children = {ui::CircularProgressIndicator::create(
                                               {.color = KorvelPalette::caption, .strokeWidth = 2, .size = 14}),
                                           ui::SizedBox::create({.width = 8}),
                                           label(texts.tr("loading"), KorvelPalette::caption, 14)}})
           : ui::Row::create(
                 {.mainAxisSize = ui::MainAxisSize::min,
                  .children = {
                      ui::Icon::create({.icon = ui::Icons::refresh, .size = 18, .color = KorvelPalette::caption}),
                      ui::SizedBox::create({.width = 8}),
                      label(texts.tr("retry"), KorvelPalette::caption, 14, ui::FontWeight::w600)}});
  ui::WidgetPtr card = ui::Container::create(
      {.key = keyOf("stopped-services-load-error"),
       .padding = ui::EdgeInsets::all(14),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                       .border = ui::Border::all({.color = KorvelPalette::warning.withOpacity(0.4)}),
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Column::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = kCloudOffIcon, .size = 26, .color = KorvelPalette::warning}),
                         ui::SizedBox::create({.height = 6}),
                         label(texts.tr("renewal_list_error_title"), KorvelPalette::white, 15, ui::FontWeight::w700),
                         ui::SizedBox::create({.height = 4}),
                         label(texts.tr("renewal_list_error"), KorvelPalette::caption, 13),
                         ui::SizedBox::create({.height = 10}),
                         ui::OutlinedButton::create({.key = keyOf("stopped-services-retry"),
                                                     .onPressed = busy ? nullptr : std::move(onRetry),
                                                     .child = buttonContent})}})});
  // The live region has the new card announced; no label replaces the children here, and they keep
  // their own semantics, so the retry button can still be reached.
  return ui::Semantics::create({.container = true, .liveRegion = true, .child = std::move(card)});
}

// One stopped service: place, tier, address, price, status, deadline and the actions.
struct SuspendedRowProps {
  ui::KeyRef key;
  // The scope fixed by the section, handed to each flow so that a row does not capture a scope of
  // its own.
  std::optional<AccountRequestScope> accountScope;
  // The section's test: section mounted, session unchanged and the caller's own condition.
  std::function<bool()> isCurrent;
  SuspendedService service;
  // Disables refresh and delete while set; renew stays available.
  bool busy = false;
  // Reloads the list; may be empty, which the refresh button and the flows check for.
  std::function<toolkit::async::Future<void>()> onChanged;
};

class SuspendedRow final : public ui::PropsWidget<SuspendedRow, ui::StatefulWidget, SuspendedRowProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

// Has no listener for place names: a redraw of the section makes new row widgets, and those
// rebuild the rows. Draws a service in one of two forms: being restored, with only a refresh
// button, or paused, with the deadline where known and the renew and delete buttons.
class SuspendedRowState final : public ui::State<SuspendedRow> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const SuspendedRowProps& p = widget().props;
    const SuspendedService& s = p.service;
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ServicePlace place = suspendedPlace(context, s);
    const std::string& id = s.id();

    ui::WidgetList lines;
    // The empty Expanded takes free width between the badge and the price. The name is the part
    // that gives way in a narrow row: it is cut to one line, while the badge keeps its size. No
    // price is shown while the service is being restored or when the tidied price is empty.
    lines.push_back(ui::Row::create(
        {.children = {
             ServicePlaceFlag::create({.countryCode = place.code, .placeName = place.name, .size = 26}),
             ui::SizedBox::create({.width = 10}),
             ui::Flexible::create({.child = label(place.name, KorvelPalette::white, 15, ui::FontWeight::w700, 1)}),
             ui::SizedBox::create({.width = 8}),
             SuspendedTierBadge::create({.key = keyOf("suspended-tier-" + id), .tier = s.normalizedTier()}),
             ui::Expanded::create({.child = ui::SizedBox::create({})}),
             (!s.restoring() && !tidyServicePrice(s.price(), s.currency()).empty())
                 ? label(tidyServicePrice(s.price(), s.currency()), KorvelPalette::white, 14, ui::FontWeight::w600, 1,
                         keyOf("suspended-price-" + id))
                 : ui::SizedBox::create({})}}));

    std::vector<std::string> detailParts;
    if (place.detail && !place.detail->empty()) detailParts.push_back(*place.detail);
    // The label is tested for blanks only; it is shown as it stands, not trimmed.
    if (!text::isBlank(s.label())) detailParts.push_back(s.label());
    std::string detail;
    // Two parts "Frankfurt" and "Office" give "Frankfurt · Office"; the first part gets no
    // separator because detail is still empty.
    for (const std::string& part : detailParts) detail += (detail.empty() ? "" : " · ") + part;
    const std::string address(text::trim(s.ipv4()));
    // The address was trimmed beforehand, so one made of blanks counts as none. The free tier
    // shows no address even if one is set.
    const bool showAddress = s.normalizedTier() != "free" && !address.empty();
    // The gap and the line are added together, so a service with neither leaves no double space.
    if (!detail.empty() || showAddress) {
      ui::WidgetList second;
      if (!detail.empty()) second.push_back(label(detail, KorvelPalette::caption, 13, ui::FontWeight::w400, 1));
      if (showAddress)
        second.push_back(SuspendedIpChip::create({.key = keyOf("suspended-ip-" + id), .address = address}));
      lines.push_back(ui::SizedBox::create({.height = 6}));
      lines.push_back(ui::Wrap::create({.spacing = 8, .runSpacing = 4, .children = std::move(second)}));
    }

    lines.push_back(ui::SizedBox::create({.height = 6}));
    if (s.restoring()) {
      lines.push_back(ui::Row::create(
          {.key = keyOf("suspended-status-" + id),
           .children = {ui::Icon::create({.icon = kCheckCircleIcon, .size = 16, .color = kSuspendedGreen}),
                        ui::SizedBox::create({.width = 6}),
                        ui::Flexible::create({.child = label(texts.tr("renewal_restoring"), kSuspendedGreen, 13,
                                                             ui::FontWeight::w600)})}}));
    } else {
      // The short date goes into the status line; the line under it repeats the same moment with
      // hour and minute. Without a deadline there is only the plain suspended text.
      const std::string status =
          s.restoreUntil() ? texts.tr("suspended_row_status", {{"date", formatServiceDate(*s.restoreUntil())}})
                           : texts.tr("renewal_suspended");
      lines.push_back(ui::Row::create(
          {.key = keyOf("suspended-status-" + id),
           .children = {ui::Icon::create({.icon = kClockIcon, .size = 16, .color = kSuspendedAmber}),
                        ui::SizedBox::create({.width = 6}),
                        ui::Flexible::create({.child = label(status, kSuspendedAmber, 13, ui::FontWeight::w600)})}}));
      if (s.restoreUntil()) {
        lines.push_back(ui::SizedBox::create({.height = 2}));
        lines.push_back(
            label(texts.tr("renewal_restore_until", Args::positional({formatServiceDateTime(*s.restoreUntil())})),
                  KorvelPalette::dimCaption, 12));
      }
    }

    lines.push_back(ui::SizedBox::create({.height = 8}));
    if (s.restoring()) {
      auto onChanged = p.onChanged;
      lines.push_back(ui::OutlinedButton::create(
          {.key = keyOf("suspended-reload-" + id),
           .onPressed = p.busy ? std::function<void()>() : std::function<void()>([onChanged] {
             // A tap handler cannot wait for the reload, so its future is let go with ignore.
             if (onChanged) onChanged().ignore();
           }),
           .child = label(texts.tr("renewal_refresh"), KorvelPalette::caption, 14, ui::FontWeight::w600)}));
    } else {
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      // Holds copies of the props and a weak pointer to the row, so a tap does not touch this
      // build's references. The row is the flow's view: when it leaves the list, the flow stops at
      // its next test.
      auto flowArgs = [weak, p]() {
        return SuspendedFlowArgs{.view = weak,
                                 .serviceId = p.service.id(),
                                 .onChanged = p.onChanged,
                                 .accountScope = p.accountScope,
                                 .isCurrent = p.isCurrent};
      };
      // Copied so that the callback shares the slot without holding the state itself.
      auto slot = _deleteOwner;
      // Renew works even while the list is busy. Delete also needs canDelete, and its colour
      // follows the same condition as its handler, so a dimmed button is one that does nothing.
      lines.push_back(ui::Row::create(
          {.children = {
               ui::FilledButton::create(
                   {.key = keyOf("suspended-renew-" + id),
                    .onPressed = [flowArgs] { renewSuspended(flowArgs()).ignore(); },
                    .style = pillStyle(kSuspendedAmber, KorvelPalette::base),
                    .child = label(texts.tr("suspended_renew"), KorvelPalette::base, 14, ui::FontWeight::w700)}),
               ui::SizedBox::create({.width = 8}),
               ui::TextButton::create(
                   {.key = keyOf("suspended-delete-" + id),
                    .onPressed = (s.canDelete() && !p.busy) ? std::function<void()>([flowArgs, slot] {
                      // Only delete gets the slot. A second tap makes a flow that puts a new token
                      // in the same slot, which ends the first flow at its next test.
                      SuspendedFlowArgs args = flowArgs();
                      args.ownerSlot = slot;
                      confirmDeleteStoppedVpn(std::move(args)).ignore();
                    })
                                                            : std::function<void()>(),
                    .child = ui::Row::create(
                        {.mainAxisSize = ui::MainAxisSize::min,
                         .children = {
                             ui::Icon::create({.icon = kDeleteIcon,
                                               .size = 16,
                                               .color = s.canDelete() && !p.busy ? KorvelPalette::warning
                                                                                 : KorvelPalette::dimCaption}),
                             ui::SizedBox::create({.width = 4}),
                             label(texts.tr("suspended_delete"),
                                   s.canDelete() && !p.busy ? KorvelPalette::warning : KorvelPalette::dimCaption,
                                   13)}})})}}));
    }
    return ui::Container::create({.padding = ui::EdgeInsets::all(12),
                                  .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface.withOpacity(0.85),
                                                                  .borderRadius = ui::BorderRadius::circular(14)},
                                  .margin = ui::EdgeInsets::symmetric({.vertical = 4}),
                                  .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                               .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                               .children = std::move(lines)})});
  }

 private:
  // The latest delete flow started from this row.
  std::shared_ptr<std::shared_ptr<int>> _deleteOwner = std::make_shared<std::shared_ptr<int>>();
};

std::shared_ptr<ui::StateBase> SuspendedRow::createState() const { return std::make_shared<SuspendedRowState>(); }

// Lists the services in the order given, with a title, a row for each and at most one note about
// deletion.
class SuspendedServicesSectionState final : public PlaceFollowingState<SuspendedServicesSection> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const SuspendedServicesSectionProps& p = widget().props;
    if (p.services.empty()) return ui::SizedBox::create({});
    // Taken once, at the first build with services, and kept for the life of the state. After a
    // change of account the rows then hold a scope that is no longer current and their flows stop,
    // rather than acting for the new account.
    if (!_original) {
      _original = p.accountScope ? *p.accountScope : captureAccountRequestScope(MyApiAccountClient::instance());
    }
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    const AccountRequestScope scope = *_original;
    std::function<bool()> outer = p.isCurrent;
    // Joins the caller's test with the section's own. It holds the state weakly, since the rows
    // and their flows keep copies of it; an empty outer test counts as true.
    std::function<bool()> current = [weak, scope, outer] {
      auto self = weak.lock();
      return self && self->mounted() && scope.isCurrentNativeSession() && (!outer || outer());
    };

    ui::WidgetList children;
    // The paused ones are counted, as the notice card counts them; a service being restored
    // is listed but is no longer paused.
    const std::size_t paused = pausedCount(p.services);
    std::string title = texts.tr("suspended_section_title");
    // The count is left out at zero, which happens when every listed service is being restored;
    // with two paused the title ends in " · 2".
    if (paused > 0) title += " · " + std::to_string(paused);
    children.push_back(ui::Padding::create(
        {.padding = ui::EdgeInsets::fromLTRB(0, 12, 0, 6),
         .child = label(title, KorvelPalette::white, 16, ui::FontWeight::w700, 1, keyOf("suspended-section-title"))}));
    bool someUndeletable = false;
    for (const SuspendedService& service : p.services) {
      // A service being restored has no delete button, so it does not call for the note.
      if (!service.restoring() && !service.canDelete()) someUndeletable = true;
      // The key comes from the service id, so a row keeps its state, and with it its delete slot,
      // when the list changes order.
      children.push_back(SuspendedRow::create({.key = keyOf("suspended-row-" + service.id()),
                                               .accountScope = scope,
                                               .isCurrent = current,
                                               .service = service,
                                               .busy = p.busy,
                                               .onChanged = p.onChanged}));
    }
    if (someUndeletable) {
      children.push_back(ui::Padding::create(
          {.key = keyOf("suspended-delete-note"),
           .padding = ui::EdgeInsets::fromLTRB(0, 6, 0, 4),
           .child = ui::Row::create(
               {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                .children = {
                    ui::Icon::create({.icon = ui::Icons::info, .size = 16, .color = KorvelPalette::dimCaption}),
                    ui::SizedBox::create({.width = 6}),
                    ui::Expanded::create({.child = label(texts.tr("suspended_delete_unavailable"),
                                                         KorvelPalette::dimCaption, 12)})}})}));
    }
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

 private:
  // Empty until the first build that has services.
  std::optional<AccountRequestScope> _original;
};

}  // namespace

// Card and rows both resolve the place here and so show the same name. Without localizations
// English is used.
ServicePlace suspendedPlace(ui::BuildContext& context, const SuspendedService& service) {
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context);
  const std::string language = texts ? texts->languageCode() : "en";
  return ServicePlace::resolve(language, service.locationName(),
                               {.country = service.country(), .flag = service.flag(), .location = service.location()});
}

// Writes day, month and year with leading zeros, so day 5 of month 3 starts "05.03.". The fixed
// billing offset is added before the split into calendar fields, so the day is that of the billing
// zone, whatever the device's zone: with an offset of, say, two hours, 23:30 UTC on day 5 is
// written as day 6.
std::string formatServiceDate(time::MicroTime at) {
  const time::CivilTime c =
      time::toCivil(at + std::chrono::duration_cast<std::chrono::microseconds>(kBillingUtcOffset));
  std::string out;
  time::appendZeroPadded(out, c.day, 2);
  out += ".";
  time::appendZeroPadded(out, c.month, 2);
  out += ".";
  time::appendZeroPadded(out, c.year, 4);
  return out;
}

// The date part comes from formatServiceDate; hour and minute need the same offset again, or the
// two halves would disagree around midnight. Seconds are dropped, not rounded: 7:05:59 gives
// "07:05".
std::string formatServiceDateTime(time::MicroTime at) {
  const time::CivilTime c =
      time::toCivil(at + std::chrono::duration_cast<std::chrono::microseconds>(kBillingUtcOffset));
  std::string out = formatServiceDate(at) + " ";
  time::appendZeroPadded(out, c.hour, 2);
  out += ":";
  time::appendZeroPadded(out, c.minute, 2);
  return out;
}

// Sorts a copy, so the caller's list keeps its order. The earliest deadline comes first and
// services without one go to the end: deadlines none, 9, 4 become 4, 9, none.
std::vector<SuspendedService> sortedByDeadline(std::vector<SuspendedService> services) {
  std::stable_sort(services.begin(), services.end(), [](const SuspendedService& a, const SuspendedService& b) {
    // This test must come first: with both deadlines missing neither is less, as a valid ordering
    // requires, and the stable sort keeps the two in their given order.
    if (!a.restoreUntil()) return false;
    if (!b.restoreUntil()) return true;
    return *a.restoreUntil() < *b.restoreUntil();
  });
  return services;
}

std::size_t pausedCount(const std::vector<SuspendedService>& services) {
  return static_cast<std::size_t>(
      std::count_if(services.begin(), services.end(), [](const SuspendedService& s) { return !s.restoring(); }));
}

// Shows only the state of loading, not the services themselves. The progress line needs failed to
// be false and the error card needs it to be true, so at most one of them appears.
ui::WidgetPtr SuspendedServices::build(ui::BuildContext& context) const {
  const SuspendedServicesProps& p = props;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  ui::WidgetList children;
  if (p.busy && !p.failed) {
    children.push_back(ui::LinearProgressIndicator::create(
        {.color = kSuspendedAmber, .backgroundColor = kSuspendedAmber.withOpacity(0.15), .minHeight = 2}));
  }
  // A failure belongs to the account it was recorded for. Without a revision it is taken as
  // current; otherwise both the revision and the token's owner must match, so an error from before
  // a change of account is not shown to the next.
  const bool currentAccount = !p.accountRevision || (*p.accountRevision == MyAPI::accountRevision().value() &&
                                                     p.accountOwner == MyAPI::_accessTokenOwner(MyAPI::accessToken));
  // A failed load stays silent when there are active services and no stopped ones are known.
  if (p.failed && currentAccount && (!p.services.empty() || !p.hasActiveServices)) {
    children.push_back(loadError(texts, p.busy, p.onRetry));
  }
  if (children.empty()) return ui::SizedBox::create({});
  return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                             .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                             .children = std::move(children)});
}

ui::WidgetPtr SuspendedTierBadge::build(ui::BuildContext& context) const {
  // Case and blanks around the name do not matter: " Shared " finds the shared badge. A tier other
  // than shared and free keeps the personal look set as the default.
  const std::string tier = text::trimmedAsciiLower(props.tier);
  ui::IconData icon = kPersonIcon;
  const char* wordKey = "suspended_tier_personal";
  ui::Color colour = kSuspendedBlue;
  if (tier == "shared") {
    icon = kGroupIcon;
    wordKey = "suspended_tier_shared";
    colour = kSuspendedTeal;
  } else if (tier == "free") {
    icon = kGlobeIcon;
    wordKey = "suspended_tier_free";
    colour = kSuspendedGreen;
  }
  const std::string word = ui::Localizations::of(context).tr(wordKey);
  return ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2}),
       .decoration =
           ui::BoxDecoration{.color = colour.withOpacity(0.15), .borderRadius = ui::BorderRadius::circular(10)},
       .child = ui::Row::create(
           {.mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = icon, .size = 13, .color = colour}),
                         ui::SizedBox::create({.width = 4}), label(word, colour, 12, ui::FontWeight::w600, 1)}})});
}

// Trims for itself, so a blank address yields an empty box instead of a chip without an address,
// whoever the caller is.
ui::WidgetPtr SuspendedIpChip::build(ui::BuildContext& context) const {
  const std::string address(text::trim(props.address));
  if (address.empty()) return ui::SizedBox::create({});
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  return ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 8, .vertical = 2}),
                                .decoration = ui::BoxDecoration{.color = KorvelPalette::white.withOpacity(0.08),
                                                                .borderRadius = ui::BorderRadius::circular(8)},
                                .child = label(texts.tr("vpn_sheet_ip", Args::positional({address})),
                                               KorvelPalette::caption, 12, ui::FontWeight::w500, 1)});
}

// Placed after the state classes, whose complete types make_shared needs.
std::shared_ptr<ui::StateBase> SuspendedNoticeCard::createState() const {
  return std::make_shared<SuspendedNoticeCardState>();
}

std::shared_ptr<ui::StateBase> SuspendedServicesSection::createState() const {
  return std::make_shared<SuspendedServicesSectionState>();
}

}  // namespace korvel::app
