/*
 * Draws a service's running activity as a card or as a row line, and wraps either in a reporter
 * once the activity is late. Both states share a base that redraws them on a timer and counts
 * episodes. Each build reads the activity afresh from the clock, makes its view, and hands view,
 * episode and account data to lateOperationNotice. That function adds the reporter with an
 * identity made of revision and episode, and a check that asks again later whether the account is
 * still the same.
 */
#include "app/widgets/home/operations/operation_widgets.h"

#include "app/services/api/my_api.h"
#include "app/widgets/home/animation/ticking.h"
#include "app/widgets/home/operations/operation_texts.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr const char* kScreen = "HomePage";

ui::TextStyle style(ui::Color colour, double size, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = colour,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.3};
}

ui::WidgetPtr spinner(ui::Color colour, double side) {
  return ui::CircularProgressIndicator::create({.color = colour, .strokeWidth = 2, .size = side});
}

// Redraws its view every 15 s while mounted, and counts the activity episodes it was given.
template <class W>
class TickingActivityState : public ui::State<W> {
 public:
  // The timer is given a weak reference. This has to happen here and not in a constructor, where
  // weak_from_this() is still empty.
  void initState() override { _ticking.start(this->weak_from_this()); }
  void dispose() override { _ticking.stop(); }
  // Runs when the parent passes new props to the mounted state. A rise in the episode changes the
  // identity of a late report, so this comparison decides what counts as a new event to report.
  void didUpdateWidget(const W& old) override {
    const auto& was = old.props;
    const auto& now = this->widget().props;
    // Two empty optionals compare equal, so props without revision and owner count as the same
    // account from one update to the next.
    const bool sameAccount = was.revision == now.revision && was.owner == now.owner;
    // A missing service on either side counts as a different episode, and the test also keeps the
    // dereferences valid.
    const bool sameEpisode = was.service && now.service && sameOperationEpisode(*was.service, *now.service);
    if (!sameAccount || !sameEpisode) ++_episode;
  }

 protected:
  // Gives a closure that can outlive this state. It holds a weak pointer, so keeping the closure
  // does not keep the state alive, and it answers false once the state is gone or unmounted.
  std::function<bool()> mountedCheck() {
    const std::weak_ptr<ui::StateBase> weak = this->weak_from_this();
    return [weak] {
      auto self = weak.lock();
      return self && self->mounted();
    };
  }
  // Starts at 0 and only goes up while the state lives; lateOperationNotice puts it after the
  // revision, as in "7:1".
  int _episode = 0;

 private:
  Ticking _ticking;
};

// The card: title with location, timing, an optional detail text and a dismiss button beside a
// spinner.
class OperationCardState final : public TickingActivityState<OperationCard> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const OperationCardProps& p = widget().props;
    if (!p.service) return ui::SizedBox::create({});
    // Read anew in each build, so a redraw by the timer alone can move the card from time left to
    // late, with the accent changing along with it.
    const std::optional<VpnActivity> activity = vpnActivityOf(*p.service);
    // A service with nothing going on takes no space, so a parent can keep the card in place after
    // the operation ends.
    if (!activity) return ui::SizedBox::create({});
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ui::Color accent = operationAccent(*activity);

    std::string title = texts.tr(operationTitleKey(*activity));
    if (!p.service->locationLabel().empty()) title += " · " + p.service->locationLabel();
    ui::WidgetList lines;
    lines.push_back(ui::Text::create({.data = title,
                                      .style = style(KorvelPalette::white, 15, ui::FontWeight::w600),
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis}));
    // Without a timing line its gap is left out too, so no empty space remains under the title.
    if (std::optional<std::string> timing = operationTimingLine(*activity, texts)) {
      lines.push_back(ui::SizedBox::create({.height = 4}));
      lines.push_back(ui::Text::create({.key = ui::ValueKey<std::string>::make("operation-card-timing"),
                                        .data = *timing,
                                        .style = style(accent, 13, ui::FontWeight::w600)}));
    }
    // The compact form drops just the detail text; title, timing and dismiss button stay.
    if (!p.compact) {
      lines.push_back(ui::SizedBox::create({.height = 4}));
      lines.push_back(ui::Text::create({.data = texts.tr(operationDetailKey(*activity)),
                                        .style = style(KorvelPalette::caption, 13),
                                        .maxLines = 3,
                                        .overflow = ui::TextOverflow::ellipsis}));
    }
    ui::WidgetPtr card = ui::Container::create(
        {.padding = ui::EdgeInsets::fromLTRB(14, 12, 6, 12),
         .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface.withOpacity(0.92),
                                         .border = ui::Border::all({.color = accent.withOpacity(0.45)}),
                                         .borderRadius = ui::BorderRadius::circular(16)},
         .constraints = ui::BoxConstraints{.maxWidth = OperationCard::kMaxWidth},
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {
                  ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 2}), .child = spinner(accent, 18)}),
                  ui::SizedBox::create({.width = 12}),
                  ui::Expanded::create(
                      {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                    .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(lines)})}),
                  ui::IconButton::create({.key = ui::ValueKey<std::string>::make("operation-card-dismiss"),
                                          .icon = ui::Icons::close,
                                          .onPressed = p.onDismiss,
                                          .iconSize = 18,
                                          .size = 32,
                                          .color = KorvelPalette::muted,
                                          .semanticLabel = texts.tr("close")})}})});
    // The key sits on a wrapper inside the reporter, so the card is found under the same key
    // whether or not it is late.
    card =
        ui::KeyedSubtree::create({.key = ui::ValueKey<std::string>::make("operation-card"), .child = std::move(card)});
    return lateOperationNotice(*activity, std::move(card), _episode, mountedCheck(), p.owner, "card", p.revision,
                               kScreen);
  }
};

// The row form of the same activity: title and timing share one text, and there is no dismiss
// button.
class OperationRowNoticeState final : public TickingActivityState<OperationRowNotice> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const OperationRowNoticeProps& p = widget().props;
    if (!p.service) return ui::SizedBox::create({});
    const std::optional<VpnActivity> activity = vpnActivityOf(*p.service);
    if (!activity) return ui::SizedBox::create({});
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const ui::Color accent = operationAccent(*activity);
    const std::string title = texts.tr(operationTitleKey(*activity));
    const std::optional<std::string> timing = operationTimingLine(*activity, texts);
    // With timing the row reads like "Restarting · About 1 min left"; without it, the title ends
    // in an ellipsis to show that work goes on.
    const std::string line = timing ? title + " · " + *timing : title + "…";
    // The service id is part of the text's key, giving for example "operation-row-notice-svc-1",
    // so several rows on one screen can be told apart.
    ui::WidgetPtr notice = ui::Padding::create(
        {.padding = ui::EdgeInsetsDirectional::fromSTEB(52, 0, 12, 8),
         .child = ui::Row::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::start,
              .children = {
                  ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 2}), .child = spinner(accent, 12)}),
                  ui::SizedBox::create({.width = 8}),
                  ui::Expanded::create({.child = ui::Text::create({.key = ui::ValueKey<std::string>::make(
                                                                       "operation-row-notice-" + p.service->id()),
                                                                   .data = line,
                                                                   .style = style(accent, 12, ui::FontWeight::w500),
                                                                   .maxLines = 3,
                                                                   .overflow = ui::TextOverflow::ellipsis})})}})});
    // "inline" sets the row's report apart from the card's, which passes "card" for the same
    // activity.
    return lateOperationNotice(*activity, std::move(notice), _episode, mountedCheck(), p.owner, "inline", p.revision,
                               kScreen);
  }
};

}  // namespace

std::string lateOperationReason(const VpnActivity& activity) {
  if (activity.isProvisioning) return "operation_provisioning_late";
  // The operation's own kind is preferred; the activity's kind is the fallback when there is no
  // operation object to read.
  const ServiceOperationKind kind = activity.operation ? activity.operation->kind() : activity.kind;
  return "operation_" + std::string(wireName(kind)) + "_late";
}

ui::WidgetPtr lateOperationNotice(const VpnActivity& activity, ui::WidgetPtr view, int episode,
                                  std::function<bool()> mounted, std::optional<std::string> owner,
                                  const std::string& presentation, std::optional<int> revision,
                                  const std::string& screen) {
  // An activity on time gets no reporter at all, so a report can start only with a build made
  // after the activity turned late.
  if (!activity.late()) return view;
  // Revision 7 in its first episode gives "7:0", and a missing revision gives "none:0". Redraws
  // within an episode repeat the same identity.
  const std::string identity =
      (revision ? std::to_string(*revision) : std::string("none")) + ":" + std::to_string(episode);
  // Captures copies of the props and reads the account only when called, so a sign-in change
  // between build and report is noticed.
  auto admitted = [mounted = std::move(mounted), owner, revision] {
    if (!mounted || !mounted()) return false;
    // Without a revision and a named owner the activity can't be tied to an account. This test
    // must come before the dereferences in the next line.
    if (!revision || !owner || owner->empty()) return false;
    // Both must match: the revision shows that the account state has not moved on, the owner that
    // the token belongs to the same user.
    return *revision == MyAPI::accountRevision().value() && *owner == MyAPI::_accessTokenOwner(MyAPI::accessToken);
  };
  return NoticeImpression::create({.reason = lateOperationReason(activity),
                                   .severity = "warning",
                                   .presentation = presentation,
                                   .screen = screen,
                                   .identity = identity,
                                   .isStillCurrent = std::move(admitted),
                                   .child = std::move(view)});
}

// Shared ownership is required, since the state calls weak_from_this() for its timer and its
// mounted check.
std::shared_ptr<ui::StateBase> OperationCard::createState() const { return std::make_shared<OperationCardState>(); }

std::shared_ptr<ui::StateBase> OperationRowNotice::createState() const {
  return std::make_shared<OperationRowNoticeState>();
}

}  // namespace korvel::app
