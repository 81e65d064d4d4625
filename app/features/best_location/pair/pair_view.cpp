/*
 * Draws the pair mode of the best-location page as a column: the legs with their change pills, the
 * extra exits, the custom exits and the buttons that confirm the route. Each build reads the
 * outcome and the chosen legs from the controller, feeds them with the props through pairRoute,
 * and lays out whatever parts of the route exist. Presses leave through the callbacks in the
 * props. Changing a leg goes the longer way: changeLeg waits for the pick sheet, writes the picked
 * package id into the controller and calls onChanged, so that the owner can rebuild and a new
 * route is computed.
 */
#include "app/features/best_location/pair/pair_view.h"

#include <memory>
#include <utility>
#include <vector>

#include "app/features/best_location/pair/custom_exits_section.h"
#include "app/features/best_location/pair/location_flag.h"
#include "app/features/best_location/pair/location_texts.h"
#include "app/features/best_location/pair/pair_route.h"
#include "app/features/best_location/pair/pick_sheet.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/plural_rules.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

// The entry stripe and the owned badge share one green value but are separate constants, so
// changing one leaves the other as it is.
constexpr ui::Color kEntryStripe{0xFF4CD08A};
constexpr ui::Color kExitStripe{0xFF5B8CFF};
constexpr ui::Color kOwnedGreen{0xFF4CD08A};
const ui::IconData kExpandIcon{0xe5cf};
// The two states of an extra exit's row: the add circle while it is not picked, the check circle
// once it is. extraRow chooses between them.
const ui::IconData kAddCircleIcon{0xe147};
const ui::IconData kCheckCircleIcon{0xe86c};

// Says which leg a card, a pill or a leg change is about. It decides the card's title, hint, key
// and stripe, the items the pick sheet offers and the controller id that receives the pick.
enum class Leg { entry, exit };

// The text style of this view: one font family, with medium weight unless the caller asks for
// another.
ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }

// Puts a key around a finished widget. The pressables of this view get their keys this way, while
// containers and buttons take theirs directly.
ui::WidgetPtr keyed(ui::KeyRef k, ui::WidgetPtr child) {
  return ui::KeyedSubtree::create({.key = std::move(k), .child = std::move(child)});
}

ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }
ui::WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }

// The small "already yours" label beside a leg's title. Its background is the text's own green at
// 16 % opacity, so both follow kOwnedGreen.
ui::WidgetPtr ownedBadge(const toolkit::l10n::Localizations& texts) {
  return ui::Container::create({
      .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 6, .vertical = 2})),
      .decoration = ui::BoxDecoration{.color = kOwnedGreen.withOpacity(0.16),
                                      .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(8))},
      .child = ui::Text::create({.data = texts.tr("best_location_already_yours"),
                                 .style = face(10, kOwnedGreen, ui::FontWeight::w700),
                                 .maxLines = 1}),
  });
}

// The location line of a leg or an extra row: flag, label in bold, latency when answered.
ui::WidgetList locationLine(const LocationLatency& location, const toolkit::l10n::Localizations& texts,
                            const std::string& language) {
  // Only the label is expanded and may be cut with an ellipsis, so a long location name gives way
  // while the flag and the latency keep their width. The list is returned rather than a finished
  // row because extraRow appends its pick icon to it.
  ui::WidgetList line = {
      LocationFlag::create({.code = location.country.flag, .size = 22}),
      hgap(10),
      ui::Expanded::create({.child = ui::Text::create({.data = locationLabel(location, language),
                                                       .style = face(15, KorvelPalette::white, ui::FontWeight::w700),
                                                       .maxLines = 1,
                                                       .overflow = ui::TextOverflow::ellipsis})}),
  };
  // An exit can be proposed without having answered, since exitsFrom fills up with unanswered
  // locations. Such a line simply ends after the label.
  if (answered(location)) {
    line.push_back(hgap(8));
    line.push_back(ui::Text::create({.data = latencyText(location, texts),
                                     .style = face(13, latencyColour(location), ui::FontWeight::w700),
                                     .maxLines = 1}));
  }
  return line;
}

// Has no fields: what it shows comes from the widget's props and the controller at the time of the
// build. build and changeLeg therefore each compute the route themselves, and must pass pairRoute
// the same inputs to agree on what the current legs are.
class PairViewState final : public ui::State<PairView> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const std::string language = texts.languageCode();
    const PairViewProps& p = widget().props;
    // Without a controller there is no outcome to draw, so the view is an empty box. This has to
    // come before the first use of the controller below.
    if (!p.controller) return ui::SizedBox::create({});
    const BestLocationResult outcome = p.controller->outcome();
    // Goes through PairView::owned() rather than the setup, so that ignoreOwned takes effect on
    // the route, the badges and the count to buy alike.
    const std::set<std::string> owned = widget().owned();
    const PairRoute route = pairRoute(outcome, {.chosenEntry = p.controller->pairEntryId(),
                                                .chosenExit = p.controller->pairExitId(),
                                                .owned = owned,
                                                .pickedExtras = p.pickedExtras,
                                                .rows = p.controller->customExitRows()});
    // Captures the local set by reference, so it may be used only during this build and must not
    // be stored in a callback.
    auto isOwned = [&](const LocationLatency& location) { return owned.contains(location.package.id); };

    ui::WidgetList children;
    // Optional parts bring their own gap with them, so a part that is absent leaves no empty space
    // behind.
    if (p.speedSummary) {
      children.push_back(p.speedSummary);
      children.push_back(gap(16));
    }
    children.push_back(ui::Text::create({.data = texts.tr("best_location_pair_ready"),
                                         .style = face(22, KorvelPalette::white, ui::FontWeight::w700)}));
    children.push_back(gap(6));
    children.push_back(ui::Text::create({.data = texts.tr("best_location_pair_body"),
                                         .style = face(14, KorvelPalette::muted)}));
    children.push_back(gap(16));
    // Either leg can be missing, for example the entry when no location answered. Each card is
    // drawn on its own condition; the parts that need both legs test for both further down.
    if (route.entry) {
      children.push_back(legCard(Leg::entry, *route.entry, isOwned(*route.entry), texts, language));
      children.push_back(gap(10));
    }
    if (route.exit) {
      children.push_back(legCard(Leg::exit, *route.exit, isOwned(*route.exit), texts, language));
      children.push_back(gap(10));
    }
    if (!route.moreExits.empty()) {
      children.push_back(gap(6));
      children.push_back(ui::Text::create({.data = texts.tr("best_location_more_exits"),
                                           .style = face(13, KorvelPalette::muted, ui::FontWeight::w700)}));
      children.push_back(gap(8));
      for (const LocationLatency& extra : route.moreExits) {
        children.push_back(extraRow(extra, texts, language));
        children.push_back(gap(8));
      }
    }
    // The section takes both legs by value, so both must exist before they are dereferenced. It is
    // also left out when the setup names no rule countries.
    if (route.entry && route.exit && !p.setup.ruleCountries.empty()) {
      // Set only when the home-direct switch is on and the home country is known. The code is
      // handed on in upper case, so "de" becomes "DE".
      std::optional<std::string> excludedHome;
      if (p.homeDirectOn && p.home) excludedHome = text::asciiUpper(p.home->code);
      children.push_back(gap(8));
      children.push_back(CustomExitsSection::create({.controller = p.controller,
                                                     .outcome = outcome,
                                                     .entry = *route.entry,
                                                     .exit = *route.exit,
                                                     .ruleCountries = p.setup.ruleCountries,
                                                     .excludedHomeCode = excludedHome,
                                                     .owned = owned,
                                                     .onChanged = p.onChanged}));
    }
    // While ignoreOwned is on, owned() is empty and legOwned is false. Testing ignoreOwned as well
    // keeps the toggle on screen then; without it the button would vanish after the first press
    // and the user could not switch back. Only the two legs count here, so an owned extra exit
    // alone does not bring up the toggle.
    const bool legOwned = (route.entry && isOwned(*route.entry)) || (route.exit && isOwned(*route.exit));
    if (p.ignoreOwned || legOwned) {
      children.push_back(gap(8));
      children.push_back(ui::Center::create({.child = TriplyTextButton::create({
                                                 .key = key(PairView::kOwnedToggleKey),
                                                 .label = texts.tr(p.ignoreOwned ? "best_location_use_my_vpns"
                                                                                 : "best_location_take_new"),
                                                 .onPressed = p.onToggleOwned,
                                             })}));
    }
    if (p.homeDirectNote) {
      children.push_back(gap(8));
      children.push_back(p.homeDirectNote);
    }
    // A choice needs an entry and a main exit, so there is no confirming button until both are
    // there.
    if (route.entry && route.exit) {
      // The number of locations still to buy decides which button appears. With an owned entry, a
      // new exit and one new picked extra, toBuy holds two, so the take button is shown with the
      // label for 2. With everything owned it is 0 and the button gets the use-owned key and
      // label.
      const int n = static_cast<int>(route.toBuy.size());
      // A snapshot of the route as drawn. The button's callback holds it by value, so a press
      // delivers the route the user saw even if the controller has a newer outcome by then.
      BestLocationPairChoice choice{.entry = *route.entry,
                                    .exits = route.exits,
                                    .homeDirect = p.homeDirectOn,
                                    .customExits = route.customExits,
                                    .toBuy = route.toBuy};
      // Copied out of the props so that the callback depends on neither this state nor the widget,
      // either of which may be replaced before the press.
      BestLocationPairCallback onPair = p.onPair;
      children.push_back(gap(16));
      children.push_back(PrimaryTextButton::create({
          .key = key(n >= 1 ? PairView::kTakeKey : PairView::kUseOwnedKey),
          .label = n >= 1 ? buyLabel(texts, n) : texts.tr("best_location_use_mine"),
          .onPressed = [onPair, choice] {
            if (onPair) onPair(choice);
          },
          .width = ui::BoxConstraints::kInfinity,
      }));
    }
    children.push_back(gap(12));
    children.push_back(ui::Text::create({.data = texts.tr("best_location_family_note"),
                                         .style = face(12, KorvelPalette::muted),
                                         .textAlign = ui::TextAlign::center}));
    // Single mode is offered only when the outcome has at least one location abroad to propose.
    if (!outcome.topAbroad().empty()) {
      children.push_back(gap(12));
      children.push_back(switchToSingle(texts, context));
    }
    if (p.retryLink) {
      children.push_back(gap(8));
      children.push_back(p.retryLink);
    }
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                               .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                               .children = std::move(children)});
  }

 private:
  // Builds the card of one leg: a head row with title, optional badge and change pill, then the
  // location line and a hint. The entry and exit cards differ only in texts, key and stripe
  // colour.
  ui::WidgetPtr legCard(Leg leg, const LocationLatency& location, bool owned, const toolkit::l10n::Localizations& texts,
                        const std::string& language) {
    const bool entry = leg == Leg::entry;
    const std::string title = texts.tr(entry ? "best_location_entry" : "best_location_exit");
    ui::WidgetList head = {ui::Text::create({.data = title,
                                             .style = face(11, KorvelPalette::muted, ui::FontWeight::w700),
                                             .maxLines = 1})};
    if (owned) {
      head.push_back(hgap(8));
      head.push_back(ownedBadge(texts));
    }
    // Takes the free width of the head row and so pushes the change pill to its far end, with or
    // without the badge.
    head.push_back(ui::Spacer::create({}));
    head.push_back(changePill(leg, title, texts));
    // The start padding is wider than the end padding because the stripe lies over that side: 18
    // minus the stripe's 5 leaves 13 between stripe and text. Both are directional, so in a
    // right-to-left language they change sides together.
    ui::WidgetPtr content = ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsetsDirectional::fromSTEB(18, 12, 12, 12)),
        .child = ui::Column::create({
            .mainAxisSize = ui::MainAxisSize::min,
            .crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Row::create({.children = std::move(head)}), gap(8),
                         ui::Row::create({.children = locationLine(location, texts, language)}), gap(6),
                         ui::Text::create({.data = texts.tr(entry ? "best_location_entry_hint" : "best_location_exit_hint"),
                                           .style = face(12, KorvelPalette::muted)})},
        }),
    });
    // The content is the stack's only unpositioned child and gives the card its height; the stripe
    // is pinned to top and bottom and follows it. The clip is what cuts the square stripe to the
    // card's rounded corners.
    return ui::Container::create({
        .key = key(entry ? PairView::kEntryKey : PairView::kExitKey),
        .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                        .border = ui::Border::all(ui::BorderSide{.color = KorvelPalette::muted.withOpacity(0.25),
                                                                                 .width = 1}),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
        .clipBehavior = ui::Clip::antiAlias,
        .child = ui::Stack::create({.children = {
                                        content,
                                        ui::PositionedDirectional::create({
                                            .start = 0,
                                            .top = 0,
                                            .bottom = 0,
                                            .width = 5,
                                            .child = ui::Container::create({.color = entry ? kEntryStripe : kExitStripe}),
                                        }),
                                    }}),
    });
  }

  // The "change" button in a card's head. The title is passed in only to make the key, which keeps
  // the pills of the two legs apart.
  ui::WidgetPtr changePill(Leg leg, const std::string& title, const toolkit::l10n::Localizations& texts) {
    // The press handler lives in the widget tree, so it holds the state weakly and does not
    // prolong its life. A press that arrives after the state is gone finds a null pointer and does
    // nothing.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr pill = ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::fromLTRB(10, 4, 6, 4)),
        .decoration = ui::BoxDecoration{.color = KorvelPalette::accent.withOpacity(0.16),
                                        .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
        .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                                  .children = {ui::Text::create({.data = texts.tr("best_location_change"),
                                                                 .style = face(12, KorvelPalette::caption, ui::FontWeight::w700),
                                                                 .maxLines = 1}),
                                               ui::Icon::create({.icon = kExpandIcon, .size = 16, .color = KorvelPalette::caption})}}),
    });
    // The key ends in the translated title, so it changes with the UI language: a title of "Entry"
    // gives "best-location-change-Entry".
    return keyed(key(PairView::kChangeKeyPrefix + title),
                                pressable({.onPressed = [weak, leg] {
                                             if (auto state = std::static_pointer_cast<PairViewState>(weak.lock())) {
                                               // Nothing waits for the change. Its result reaches
                                               // the view through the controller and onChanged, so
                                               // the future is dropped on purpose.
                                               Task<void> changing = changeLeg(state, leg);
                                               changing.future().ignore();
                                             }
                                           },
                                           .ringRadius = 14},
                                          std::move(pill)));
  }

  // One extra exit that can be picked or dropped again by pressing anywhere on the row. Picked
  // rows differ in icon, border and background.
  ui::WidgetPtr extraRow(const LocationLatency& location, const toolkit::l10n::Localizations& texts,
                         const std::string& language) {
    const PairViewProps& p = widget().props;
    // The location text identifies the row throughout: it is looked up in pickedExtras, ends the
    // key and is what onToggleExtra receives. It must stay the same text pairRoute compares, or a
    // picked row would not be counted among the exits.
    const std::string text = locationTextOf(location);
    const bool picked = p.pickedExtras.contains(text);
    ui::WidgetList line = locationLine(location, texts, language);
    line.push_back(hgap(10));
    line.push_back(ui::Icon::create({.icon = picked ? kCheckCircleIcon : kAddCircleIcon,
                                     .size = 20,
                                     .color = picked ? KorvelPalette::accent : KorvelPalette::muted}));
    // Copied because p refers into the current widget, which a rebuild may replace while the
    // handler is still held.
    auto onToggle = p.onToggleExtra;
    ui::WidgetPtr row = ui::Container::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 10})),
        .decoration = ui::BoxDecoration{
            .color = picked ? KorvelPalette::accent.withOpacity(0.12) : KorvelPalette::darkSurface,
            .border = ui::Border::all(ui::BorderSide{.color = picked ? KorvelPalette::accent
                                                                     : KorvelPalette::muted.withOpacity(0.25),
                                                     .width = 1}),
            .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(12))},
        .child = ui::Row::create({.children = std::move(line)}),
    });
    return keyed(key(PairView::kExtraKeyPrefix + text),
                                pressable({.onPressed = [onToggle, text] {
                                             if (onToggle) onToggle(text);
                                           },
                                           .ringRadius = 12},
                                          std::move(row)));
  }

  // The link that asks the page for single mode. The label is flexible and may be shortened, so
  // the icons on both sides stay visible on a narrow screen.
  ui::WidgetPtr switchToSingle(const toolkit::l10n::Localizations& texts, ui::BuildContext& context) {
    auto onSetMode = widget().props.onSetMode;
    // The closing arrow points in the reading direction, so a right-to-left language needs the
    // left chevron.
    const bool rtl = ui::Directionality::of(context) == ui::TextDirection::rtl;
    ui::WidgetPtr row = ui::Padding::create({
        .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.vertical = 8})),
        .child = ui::Row::create({.mainAxisAlignment = ui::MainAxisAlignment::center,
                                  .children = {ui::Icon::create({.icon = AppIcons::bolt, .size = 18, .color = KorvelPalette::caption}),
                                               hgap(6),
                                               ui::Flexible::create({.child = ui::Text::create({
                                                                         .data = texts.tr("best_location_try_single"),
                                                                         .style = face(14, KorvelPalette::caption, ui::FontWeight::w600),
                                                                         .maxLines = 1,
                                                                         .overflow = ui::TextOverflow::ellipsis})}),
                                               hgap(4),
                                               ui::Icon::create({.icon = rtl ? AppIcons::chevronLeft : ui::Icons::chevronRight,
                                                                 .size = 18,
                                                                 .color = KorvelPalette::caption})}}),
    });
    return keyed(key(PairView::kSwitchToSingleKey),
                                pressable({.onPressed = [onSetMode] {
                                             if (onSetMode) onSetMode(BestLocationMode::single);
                                           },
                                           .ringRadius = 12},
                                          std::move(row)));
  }

  // The leg change: the pick sheet over the outcome's locations; the pick is stored in the
  // controller and the page rebuilds.
  static Task<void> changeLeg(std::shared_ptr<PairViewState> state, Leg leg) {
    // The state comes in as a shared_ptr by value, so the coroutine's frame keeps the object alive
    // while the sheet is open. Alive does not mean still in the tree, though, and context and
    // widget are of use only while mounted; hence this check and another one after the wait.
    if (!state->mounted()) co_return;
    const PairViewProps& p = state->widget().props;
    // Its own reference, so that the controller outlives the wait even if the widget is given
    // another one meanwhile.
    std::shared_ptr<BestLocationController> controller = p.controller;
    if (!controller) co_return;
    const auto& texts = ui::Localizations::of(state->context());
    const std::string language = texts.languageCode();
    const BestLocationResult outcome = controller->outcome();
    const std::set<std::string> owned = state->widget().owned();
    // Computed from the same inputs as in build, so that the location marked as current and the
    // entry left out below are those on the cards.
    const PairRoute route = pairRoute(outcome, {.chosenEntry = controller->pairEntryId(),
                                                .chosenExit = controller->pairExitId(),
                                                .owned = owned,
                                                .pickedExtras = p.pickedExtras,
                                                .rows = controller->customExitRows()});
    std::vector<PickSheetItem> items;
    for (const LocationLatency& location : outcome.entries) {
      // An entry must have answered, so unanswered locations are not offered for that leg. For the
      // exit they are, just without a latency on the right.
      if (leg == Leg::entry && !answered(location)) continue;
      // Keeps the two legs apart: the location in use as the entry cannot be picked as the exit.
      // Other locations in the entry's country stay on offer, although exitsFrom would not propose
      // them.
      if (leg == Leg::exit && route.entry && location.package.id == route.entry->package.id) continue;
      PickSheetItem item{.flag = location.country.flag, .key = location.package.id, .label = locationLabel(location, language)};
      // The note is also searched by the sheet, so typing part of it narrows the list to owned
      // locations.
      if (owned.contains(location.package.id)) item.note = texts.tr("best_location_already_yours");
      if (answered(location)) {
        item.right = latencyText(location, texts);
        item.rightColor = latencyColour(location);
      }
      items.push_back(std::move(item));
    }
    // The current leg may be the proposed one rather than a stored choice, so the sheet marks a
    // row even before the user has changed anything.
    const std::optional<LocationLatency>& current = leg == Leg::entry ? route.entry : route.exit;
    toolkit::async::Future<std::optional<std::string>> picking =
        pickSheet(state->context(), {.items = std::move(items),
                                     .hint = texts.tr("best_location_custom_search_exit"),
                                     .currentKey = current ? std::optional<std::string>(current->package.id) : std::nullopt,
                                     .title = texts.tr("best_location_change")});
    const std::optional<std::string> picked = co_await picking;
    // No value means the sheet was closed without a pick; the stored choices then stay as they
    // were. The view may also have been removed while the sheet was open.
    if (!picked || !state->mounted()) co_return;
    if (leg == Leg::entry) {
      controller->pairEntryId() = *picked;
      // If the new entry was the chosen exit, that choice is cleared so that one location does not
      // hold both legs. With "a" stored as the exit, picking "a" as the entry leaves no chosen
      // exit, and the next pairRoute proposes one. The other direction needs no such step, because
      // the list for the exit leaves the entry out.
      if (controller->pairExitId() == picked) controller->pairExitId().reset();
    } else {
      controller->pairExitId() = *picked;
    }
    // The props are read again instead of through p, since the widget may have been replaced
    // during the wait and p would then refer to the old one.
    if (state->widget().props.onChanged) state->widget().props.onChanged();
  }
};

}  // namespace

// An empty set means that nothing counts as owned: no badges appear, and the entry and all exits
// of the route end up in toBuy.
std::set<std::string> PairView::owned() const {
  if (props.ignoreOwned) return {};
  return props.setup.ownedPackageIds;
}

std::string buyLabel(const toolkit::l10n::Localizations& texts, int n) {
  toolkit::l10n::PluralCategory category = texts.pluralCategory(n);
  // Forces the singular for 1 whatever the language's rules say. Japanese rules, for instance,
  // know only "other", so 1 asks for "best_location_buy_n.one" first and falls back below if there
  // is no such text.
  if (n == 1) category = toolkit::l10n::PluralCategory::one;
  // Some languages use the zero category for numbers other than 0; in Latvian 10 belongs to it.
  // The label has no text of its own for that category, so "other" stands in.
  if (category == toolkit::l10n::PluralCategory::zero) category = toolkit::l10n::PluralCategory::other;
  std::string key = "best_location_buy_n." + std::string(toolkit::l10n::pluralCategoryName(category));
  // A language without that form (one count "one" where its rules have only "other") takes
  // its own "other" form rather than another language's text.
  if (texts.find(key) == nullptr && texts.find("best_location_buy_n.other") != nullptr) key = "best_location_buy_n.other";
  // When neither the form nor "other" is found, the key still names the original category and tr
  // decides what to show for it.
  return texts.tr(key, {{"count", std::to_string(n)}});
}

std::shared_ptr<ui::StateBase> PairView::createState() const { return std::make_shared<PairViewState>(); }

}  // namespace korvel::app
