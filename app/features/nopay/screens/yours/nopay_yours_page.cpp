/*
 * Builds the page for a bought location and pushes it as a route. The opening function packs the
 * engine, the plan and the two flags into the widget's props; the state reports the screen once
 * when it is created, and build then draws from those props and the ambient texts, with no fields
 * of its own. The plan is first reduced to a row in which an unknown value is absent rather than
 * blank. The page's button pops the route, which completes the future the opener got.
 */
#include "app/features/nopay/screens/yours/nopay_yours_page.h"

#include <string>
#include <utility>

#include "app/features/nopay/models/enums/nopay_screen.h"
#include "app/features/nopay/ui/events/nopay_ui_events.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/buttons.h"
#include "app/widgets/buttons/location_tile.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/layout/single_child/safe_area.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kGreen{0xFF3DDC84};
// The 56 px check icon is centred in this circle, which leaves 20 px of green on each side: (96 -
// 56) / 2.
constexpr double kCheckCircle = 96;
// On a wide window the page keeps a readable width, centred.
constexpr double kMaxWidth = 480;

// Tests find widgets by the same string-valued keys, so a key has to be built from the page's
// public constants to be found.
ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }
ui::WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }

// The weight defaults to medium; of the texts on this page only the title asks for another one.
ui::TextStyle face(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// Two flags give four texts. With switched false and direct true the result is the "ready" text,
// one space and the sentence on direct traffic, all in a single string for a single text widget.
std::string bodyText(const toolkit::l10n::Localizations& texts, bool switched, bool direct) {
  std::string text = texts.tr(switched ? "nopay.a4.yours_text" : "nopay.a4.yours_text_ready");
  if (direct) text += " " + texts.tr("nopay.a4.yours_text_direct");
  return text;
}

class YoursPageState final : public ui::State<NopayYoursPage> {
 public:
  // The event is sent from here and not from build, because build can run again for the same page
  // and would then record the screen more than once.
  void initState() override {
    const NopayYoursPageProps& p = widget().props;
    // The engine may be null: the page is then drawn as usual and just records nothing.
    if (p.engine) NopayUiEvents(p.engine->sink()).screen(NpScreen::a8, p.switched ? "switched" : "ready");
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const NopayYoursPageProps& p = widget().props;
    const NopayYoursRow row = nopayYoursRow(p.plan);
    // Stays empty unless the row has an entry city, so the tile gets no line at all instead of a
    // sentence with a blank in it.
    std::optional<std::string> entryLine;
    if (row.entryCity) entryLine = npTr(texts, "row_entry", {{"city", *row.entryCity}});
    // The button's handler runs after build has returned, so it captures this pointer by value;
    // popping needs the page's own context.
    ui::BuildContext* at = &context;

    ui::WidgetPtr check = ui::Container::create(
        {.decoration = ui::BoxDecoration{.color = kGreen, .shape = ui::BoxShape::circle},
         .width = kCheckCircle,
         .height = kCheckCircle,
         .child = ui::Center::create(
             {.child = ui::Icon::create({.icon = ui::Icons::check, .size = 56, .color = KorvelPalette::white})})});
    // The column stretches its children to the full width, so the circle and the button are each
    // wrapped in a Center to keep their own size. The tile is given no onPressed: the row only
    // informs, and a tap on it does nothing.
    ui::WidgetList column = {
        ui::Center::create({.child = check}),
        gap(28),
        ui::Text::create({.data = texts.tr("nopay.a4.yours_title"),
                          .style = face(24, KorvelPalette::white, ui::FontWeight::w700),
                          .textAlign = ui::TextAlign::center}),
        gap(12),
        ui::Text::create({.key = keyed(NopayYoursPage::kTextKey),
                          .data = bodyText(texts, p.switched, p.direct),
                          .style = face(15, KorvelPalette::muted).withHeight(1.4),
                          .textAlign = ui::TextAlign::center}),
        gap(28),
        LocationTile::create({.key = keyed(NopayYoursPage::kRowKey),
                              .title = row.title,
                              .city = row.city,
                              .entryLine = entryLine,
                              .countryCode = row.flag,
                              .splitTunneling = p.direct}),
        gap(32),
        ui::Center::create({.child = PrimaryTextButton::create({.key = keyed(NopayYoursPage::kGoKey),
                                                                .label = texts.tr("nopay.a4.yours_go"),
                                                                .onPressed = [at] { MyNavigator::pop(*at); }})}),
    };
    // The scroll view lets a low window reach the button, and the column's minimal height keeps
    // the content centred when there is room. The padding lies outside the width limit: a 400 px
    // window leaves 400 - 2 * 24 = 352 px for the column, while an 1100 px window gives it the
    // full 480.
    return PrimaryBackground::create(
        {.child = ui::SafeArea::create(
             {.child = ui::Center::create({.child = ui::SingleChildScrollView::create(
                                               {.padding = ui::EdgeInsets::symmetric({.horizontal = 24, .vertical = 32}),
                                                .child = ui::ConstrainedBox::create(
                                                    {.constraints = ui::BoxConstraints{.maxWidth = kMaxWidth},
                                                     .child = ui::Column::create(
                                                         {.key = keyed(NopayYoursPage::kKey),
                                                          .mainAxisSize = ui::MainAxisSize::min,
                                                          .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                          .children = std::move(column)})})})})})});
  }
};

}  // namespace

// Kept free of widgets so that the choice of what to show can be tested on plain plans. The
// country name is copied even when empty; the other three fields are set only when the plan has
// something usable.
NopayYoursRow nopayYoursRow(const NopayOrderPlan& plan) {
  NopayYoursRow row;
  row.title = plan.countryName;
  if (!plan.cityName.empty()) row.city = plan.cityName;
  // Both conditions count. A single-location plan that still carries an entry city must not show
  // it, and a pair without an entry city's name has nothing to show.
  if (plan.pair && !plan.entryCityName.empty()) row.entryCity = plan.entryCityName;
  // Only the length is checked: "DE" becomes "de", while "DEU" leaves the flag empty.
  if (plan.country.size() == 2) row.flag = text::asciiLower(plan.country);
  return row;
}

std::shared_ptr<ui::StateBase> NopayYoursPage::createState() const { return std::make_shared<YoursPageState>(); }

// Takes the engine and the plan by value and moves them into the props, so the page has its own
// and the caller need not keep either alive.
toolkit::async::Future<void> showNopayYoursPage(ui::BuildContext& context, std::shared_ptr<NopayEngine> engine,
                                                NopayOrderPlan plan, bool switched, bool direct) {
  toolkit::async::Future<std::any> closed = MyNavigator::pushToRight(
      context, NopayYoursPage::kRouteName,
      NopayYoursPage::create({.engine = std::move(engine), .plan = std::move(plan), .switched = switched, .direct = direct}));
  // The route's result is dropped because the page has no answer to give; callers learn only that
  // it has closed.
  return closed.then([](const std::any&) {});
}

}  // namespace korvel::app
