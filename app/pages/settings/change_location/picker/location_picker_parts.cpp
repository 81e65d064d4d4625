/*
 * Builds the widget trees for the location list: the best-location card, country rows,
 * search-result rows, the empty-search message and the block that shows the current choice with
 * its city list. The functions keep no state; each call turns its arguments into a new tree, and
 * taps go back through the callbacks passed in. Country and result rows pass through listRow,
 * which gives them a common frame and selected look, while rowEnd decides what stands at the end
 * of these rows and of the city items. Because a tree outlives the call that built it, callbacks
 * and labels get copies or shared pointers instead of references to the arguments.
 */
#include "app/pages/settings/change_location/picker/location_picker_parts.h"

#include <utility>

#include "app/pages/settings/change_location/picker/live_latency_label.h"
#include "app/localization/catalog_names.h"
#include "app/widgets/badges.h"
#include "app/widgets/home/banners/location_views.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::location_picker {

namespace ui = toolkit::ui;

namespace {

const ui::IconData kSpeedIcon{0xe9e4};
const ui::IconData kCheckCircleIcon{0xe86c};
const ui::IconData kEmptyCircleIcon{0xe836};
const ui::IconData kPinIcon{0xe0c8};
// Stands in for Icons::chevronRight on the best-location card when the text runs right to left.
const ui::IconData kChevronStart{0xe5cb};

// A chosen row or city item uses kSelectedFill in place of kRowFill; the border colour is added
// for list rows only, not for items of the city choice.
constexpr ui::Color kRowFill{0xFF141E33};
constexpr ui::Color kSelectedFill{0xFF1B2C4F};
constexpr ui::Color kSelectedBorder{0xFF3D7BFF};
constexpr ui::Color kTitle{0xFFFFFFFF};
constexpr ui::Color kSubtitle{0xFF8A97B3};
constexpr ui::Color kAccent{0xFF3D7BFF};
constexpr ui::Color kAmber{0xFFFFB454};

// Wraps the string as a value key, so a widget is identified by the text and not by the object
// that was built.
ui::KeyRef keyed(const std::string& key) { return ui::ValueKey<std::string>::make(key); }

// Puts the palette's font family on each text built here; a caller that names no weight gets w500.
ui::TextStyle style(ui::Color colour, double size, ui::FontWeight weight = ui::FontWeight::w500) {
  return ui::TextStyle{.color = colour, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

// The code is the country's flag in both kinds of row, but the place name differs: country rows
// pass the country's name and result rows the city's.
ui::WidgetPtr flag(const std::string& code, const std::string& placeName) {
  return ServicePlaceFlag::create({.countryCode = code, .placeName = placeName, .size = 32});
}

// A tappable row of the list: the flag, the texts, and what stands at its end.
ui::WidgetPtr listRow(const std::string& key, bool selected, std::function<void()> onTap, ui::WidgetPtr leading,
                      ui::WidgetPtr texts, ui::WidgetPtr trailing) {
  // The texts sit in Expanded, so they take the width left over by the flag, the gaps and the
  // trailing widget. This keeps the trailing widget at the end of the row and gives long titles a
  // limit at which to be cut. An unselected row has no border at all, not a transparent one.
  ui::WidgetPtr body = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
       .decoration = ui::BoxDecoration{.color = selected ? kSelectedFill : kRowFill,
                                       .border = selected ? std::optional<ui::Border>(ui::Border::all({.color = kSelectedBorder}))
                                                          : std::nullopt,
                                       .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create({.children = {std::move(leading), ui::SizedBox::create({.width = 12}),
                                              ui::Expanded::create({.child = std::move(texts)}),
                                              ui::SizedBox::create({.width = 8}), std::move(trailing)}})});
  // The vertical padding is outside the tappable part, so two neighbouring rows have 4 + 4 = 8
  // between them that belongs to neither. onTap is copied into both the focusable and the gesture
  // detector; moving it into one would leave the other with nothing to call.
  return ui::Padding::create(
      {.padding = ui::EdgeInsets::symmetric({.vertical = 4}),
       .child = TvFocusable::create(
           {.key = keyed(key),
            .onTap = onTap,
            .borderRadius = 14,
            .child = ui::GestureDetector::create(
                {.onTap = onTap, .behavior = ui::HitTestBehavior::opaque, .child = std::move(body)})})});
}

// Limited to one line with an ellipsis, so a long place name can't make its row taller.
ui::WidgetPtr titleText(const std::string& text) {
  return ui::Text::create(
      {.data = text, .style = style(kTitle, 15, ui::FontWeight::w600), .maxLines = 1, .overflow = ui::TextOverflow::ellipsis});
}

}  // namespace

// A country with id "de" gives "country-de".
std::string countryRowKey(const VpnCountry& country) { return "country-" + country.id; }

// The prefix differs from the one in cityItemKey, so the same city can appear as a search result
// and in the city choice under different keys: "location-result-de-frankfurt" and
// "city-de-frankfurt".
std::string resultRowKey(const VpnCountry& country, const VpnCity& city) {
  return "location-result-" + country.id + "-" + city.id;
}

std::string cityItemKey(const VpnCountry& country, const VpnCity& city) { return "city-" + country.id + "-" + city.id; }

// The second line of the best-location card. Without a kept result it is a general hint; with one
// it joins country, city and latency. For a result of 42 ms in Frankfurt it reads "Germany ·
// Frankfurt · " followed by the best_location_ms text with 42 filled in.
std::string findBestHint(const std::optional<LocationLatency>& best, const toolkit::l10n::Localizations& texts,
                         const std::string& language) {
  if (!best) return texts.tr("best_location_button_hint");
  const VpnCountry& country = best->country;
  // A country without a usable localized name is shown by its id.
  const std::string countryName =
      localizedCatalogName(languageNames(country.names), language, country.flag).value_or(country.id);
  // The city name comes from the package, not from a VpnCity, and falls back first to the
  // package's location and then to an empty string.
  std::string cityName = localizedCatalogName(languageNames(best->package.cityNames), language)
                             .value_or(best->package.location.value_or(""));
  return countryName + " · " + cityName + " · " + texts.tr("best_location_ms", {{"ms", std::to_string(best->ms())}});
}

// The title and the hint both depend on whether `best` is set, so they change together: either the
// offer to run the test or the kept result. Tapping calls the same onTap in both cases.
ui::WidgetPtr bestLocationCard(const toolkit::l10n::Localizations& texts, const std::string& language,
                               const std::optional<LocationLatency>& best, std::function<void()> onTap) {
  // The direction is taken from the localizations passed in, and the arrow icon is picked from it
  // by hand below.
  const bool rtl = texts.textDirection() == ui::TextDirection::rtl;
  ui::WidgetPtr body = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12}),
       .decoration = ui::BoxDecoration{.color = kRowFill,
                                       .border = ui::Border::all({.color = kAccent.withOpacity(0.6)}),
                                       .borderRadius = ui::BorderRadius::circular(16)},
       .child = ui::Row::create(
           {.children = {
                ui::Container::create({.alignment = ui::AlignmentGeometry(ui::Alignment::center),
                                       .decoration = ui::BoxDecoration{.color = kAccent.withOpacity(0.18),
                                                                       .shape = ui::BoxShape::circle},
                                       .width = 36,
                                       .height = 36,
                                       .child = ui::Icon::create({.icon = kSpeedIcon, .size = 20, .color = kAccent})}),
                ui::SizedBox::create({.width = 12}),
                ui::Expanded::create({.child = ui::Column::create(
                                          {.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                           .children = {titleText(texts.tr(best ? "best_location_show_result"
                                                                                : "best_location_button")),
                                                        ui::SizedBox::create({.height = 2}),
                                                        ui::Text::create({.data = findBestHint(best, texts, language),
                                                                          .style = style(kSubtitle, 12),
                                                                          .maxLines = 2,
                                                                          .overflow = ui::TextOverflow::ellipsis})}})}),
                ui::SizedBox::create({.width = 8}),
                ui::Icon::create({.icon = rtl ? kChevronStart : ui::Icons::chevronRight, .size = 22, .color = kSubtitle}),
            }})});
  // The key is on the focusable, as in listRow, and both wrappers again need their own copy of
  // onTap.
  return TvFocusable::create(
      {.key = keyed(kFindBestKey),
       .onTap = onTap,
       .borderRadius = 16,
       .child = ui::GestureDetector::create({.onTap = onTap, .behavior = ui::HitTestBehavior::opaque, .child = std::move(body)})});
}

// Without a label the icon is returned alone, so no empty 8-wide gap is left in front of it. The
// row takes its minimum width because it is meant to sit beside other content.
ui::WidgetPtr withInfo(ui::WidgetPtr label, ui::WidgetPtr icon) {
  if (!label) return icon;
  return ui::Row::create({.mainAxisSize = ui::MainAxisSize::min,
                          .children = {std::move(label), ui::SizedBox::create({.width = 8}), std::move(icon)}});
}

// Tests whether the label function itself is set, not what it returns. Without one the mark is
// used as it is; with one, LiveLatencyLabel receives the mark together with the place. A null city
// means the label is for the whole country. The place is passed as shared pointers, so the label
// can hold on to it after the caller's arguments are gone.
ui::WidgetPtr rowEnd(const LocationLatencyLabel& label, std::shared_ptr<const VpnCountry> country,
                     std::shared_ptr<const VpnCity> city, ui::WidgetPtr mark) {
  if (!label) return mark;
  return LiveLatencyLabel::create(
      {.label = label, .country = std::move(country), .city = std::move(city), .icon = std::move(mark)});
}

// args.country must not be null, since it is dereferenced at once. `country` refers into that
// object, so the pointer is copied, not moved, when it is handed to rowEnd below.
ui::WidgetPtr countryRow(CountryRowArgs args) {
  const VpnCountry& country = *args.country;
  const std::string name = country.displayName(args.language);
  // The name is flexible, so it gives way with an ellipsis when a badge needs room on the same
  // line.
  ui::WidgetList nameLine = {ui::Flexible::create({.child = titleText(name)})};
  if (country.recommended) {
    nameLine.push_back(ui::SizedBox::create({.width = 8}));
    ui::WidgetPtr badge = RecommendedBadge::create({.compact = args.compactBadge});
    // The compact badge may shrink along with the name, while the full one keeps its own width.
    // The explicit WidgetPtr gives both branches of the conditional the same type.
    nameLine.push_back(args.compactBadge ? ui::WidgetPtr(ui::Flexible::create({.child = std::move(badge)})) : badge);
  }
  ui::WidgetList lines = {ui::Row::create({.children = std::move(nameLine)})};
  // A country row shows at most one of the three badges. Recommended wins over both others: a
  // recommended country with ruWarning set gets only the recommended badge. Otherwise the warning
  // comes first, and the OK badge needs both no warning and worksFromRussia().
  if (country.ruWarning && !country.recommended) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(RuWarningBadge::create({}));
  } else if (!country.ruWarning && !country.recommended && country.worksFromRussia()) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(RuOkBadge::create({}));
  }
  ui::WidgetPtr texts = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                            .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                            .children = std::move(lines)});
  // Selection is shown by shape as well as colour: a check circle when chosen, an empty circle
  // when not.
  ui::WidgetPtr mark = ui::Icon::create({.icon = args.selected ? kCheckCircleIcon : kEmptyCircleIcon,
                                         .size = 22,
                                         .color = args.selected ? kAccent : kSubtitle});
  return listRow(countryRowKey(country), args.selected, std::move(args.onTap), flag(country.flag, name), std::move(texts),
                 rowEnd(args.label, args.country, nullptr, std::move(mark)));
}

// args.pair must not be null; it holds the country and the city together, and both references
// below point into it. The city is the title here and the country the subtitle.
ui::WidgetPtr resultRow(ResultRowArgs args) {
  const VpnCountry& country = args.pair->country;
  const VpnCity& city = args.pair->city;
  const std::string cityName = city.displayName(args.language);
  const std::optional<VpnPackage> package = city.defaultPackage();
  ui::WidgetList lines = {titleText(cityName),
                          ui::Text::create({.data = country.displayName(args.language),
                                            .style = style(kSubtitle, 12),
                                            .maxLines = 1,
                                            .overflow = ui::TextOverflow::ellipsis})};
  // Unlike in countryRow, the two badges are decided by separate checks, and the warning is read
  // from the city's default package, not from the country. A city without a default package gets
  // no warning, but the empty optional is still passed to cityWorksFromRussia.
  if (package && package->ruWarning) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(RuWarningBadge::create({}));
  }
  if (country.cityWorksFromRussia(package)) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(RuOkBadge::create({}));
  }
  ui::WidgetPtr texts = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                            .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                            .children = std::move(lines)});
  // An unselected result carries a pin, where a country row has an empty circle.
  ui::WidgetPtr mark = ui::Icon::create({.icon = args.selected ? kCheckCircleIcon : kPinIcon,
                                         .size = 22,
                                         .color = args.selected ? kAccent : kSubtitle});
  // The two shared pointers point at members of the pair but share ownership of the whole pair.
  // The label thus keeps the pair alive without copying the country or the city. args.pair is read
  // several times within this call, so it must not be moved into either pointer.
  return listRow(resultRowKey(country, city), args.selected, std::move(args.onTap), flag(country.flag, cityName),
                 std::move(texts),
                 rowEnd(args.label, std::shared_ptr<const VpnCountry>(args.pair, &args.pair->country),
                        std::shared_ptr<const VpnCity>(args.pair, &args.pair->city), std::move(mark)));
}

// Shown in place of results; the button only calls onReset, so clearing the search text is up to
// the caller.
ui::WidgetPtr emptySearch(const toolkit::l10n::Localizations& texts, std::function<void()> onReset) {
  return ui::Center::create(
      {.child = ui::Padding::create(
           {.padding = ui::EdgeInsets::all(24),
            .child = ui::Column::create(
                {.mainAxisSize = ui::MainAxisSize::min,
                 .children = {ui::Icon::create({.icon = ui::Icons::search, .size = 40, .color = kSubtitle}),
                              ui::SizedBox::create({.height = 12}),
                              ui::Text::create({.data = texts.tr("location_search_empty"),
                                                .style = style(kTitle, 16, ui::FontWeight::w600),
                                                .textAlign = ui::TextAlign::center}),
                              ui::SizedBox::create({.height = 6}),
                              ui::Text::create({.data = texts.tr("location_search_hint"),
                                                .style = style(kSubtitle, 13),
                                                .textAlign = ui::TextAlign::center}),
                              ui::SizedBox::create({.height = 12}),
                              ui::TextButton::create({.onPressed = std::move(onReset),
                                                      .child = ui::Text::create({.data = texts.tr("location_search_reset"),
                                                                                 .style = style(kAccent, 14, ui::FontWeight::w600)})})}})})});
}

// args.country and args.city must both be set, as they are dereferenced without a check. The block
// is built from the top down: the line with the current choice, then the notes, then the city list
// if it is open.
ui::WidgetPtr selectionBlock(const toolkit::l10n::Localizations& texts, SelectionArgs args) {
  const VpnCountry& country = *args.country;
  const VpnCity& city = *args.city;
  const std::string countryName = country.displayName(args.language);
  const std::string cityName = city.displayName(args.language);
  ui::WidgetList line = {ui::Text::create({.data = texts.tr("location_auto_label") + " ", .style = style(kSubtitle, 13)})};
  // Where country and city have the same name, as with Singapore, the name is shown once. The
  // widget with kSelectedCountryKey is then absent, and only the one with kSelectedCityKey can be
  // found.
  if (countryName != cityName) {
    line.push_back(ui::Text::create(
        {.key = keyed(kSelectedCountryKey), .data = countryName + " · ", .style = style(kTitle, 13, ui::FontWeight::w600)}));
  }
  line.push_back(
      ui::Text::create({.key = keyed(kSelectedCityKey), .data = cityName, .style = style(kTitle, 13, ui::FontWeight::w600)}));
  // The change link and the city list further down exclude each other: the link shows while the
  // choice is closed and goes away once it is open. A country with no city choice shows neither,
  // whatever cityChoiceOpen says. The open state belongs to the caller, who is told through
  // onOpenCityChoice and must pass the new value back.
  if (country.hasCityChoice() && !args.cityChoiceOpen) {
    ui::TextStyle underlined = style(kAccent, 13, ui::FontWeight::w600);
    underlined.decoration = ui::TextDecoration::underline;
    line.push_back(ui::SizedBox::create({.width = 6}));
    line.push_back(ui::GestureDetector::create(
        {.key = keyed(kChangeKey),
         .onTap = args.onOpenCityChoice,
         .behavior = ui::HitTestBehavior::opaque,
         .child = TvFocusable::create({.onTap = args.onOpenCityChoice,
                                       .borderRadius = 6,
                                       .child = ui::Text::create({.data = texts.tr("location_change"), .style = underlined})})}));
  }
  // A wrap instead of a row lets long names move to another line on a narrow screen.
  ui::WidgetList block = {ui::Wrap::create({.alignment = ui::WrapAlignment::center,
                                            .crossAxisAlignment = ui::WrapCrossAlignment::center,
                                            .children = std::move(line)})};
  const std::optional<VpnPackage> package = city.defaultPackage();
  if (country.cityWorksFromRussia(package)) {
    block.push_back(ui::SizedBox::create({.height = 6}));
    block.push_back(RuOkBadge::create({.key = keyed(kRuOkNoteKey)}));
  }
  // Here the warning is a written note, not the badge used in the rows. It is checked separately
  // from the OK note above and placed after it.
  if (package && package->ruWarning) {
    block.push_back(ui::SizedBox::create({.height = 6}));
    block.push_back(ui::Text::create({.key = keyed(kRuWarningNoteKey),
                                      .data = texts.tr("location_ru_warning_note"),
                                      .style = style(kAmber, 12),
                                      .textAlign = ui::TextAlign::center}));
  }
  if (country.hasCityChoice() && args.cityChoiceOpen) {
    ui::WidgetList items;
    for (const VpnCity& option : args.cities) {
      // Compared by id, because the options are separate objects from the selected city.
      const bool chosen = option.id == city.id;
      const std::string name = localizedCatalogName(languageNames(option.names), args.language).value_or(option.id);
      // The callback runs long after this loop, so it holds its own copy of the city and of
      // onPickCity; a reference to `option` would dangle once args is destroyed. The check matters
      // because calling an empty std::function throws.
      std::function<void()> pick = [onPickCity = args.onPickCity, option] {
        if (onPickCity) onPickCity(option);
      };
      ui::WidgetPtr mark = ui::Icon::create(
          {.icon = chosen ? ui::Icons::check : kEmptyCircleIcon, .size = 18, .color = chosen ? kAccent : kSubtitle});
      // The label gets its own shared copy of the city, since args.cities ends with this call,
      // while all items share the one country pointer.
      ui::WidgetList row = {
          ui::Expanded::create({.child = ui::Text::create(
                                    {.data = name,
                                     .style = style(kTitle, 14, chosen ? ui::FontWeight::w700 : ui::FontWeight::w500),
                                     .maxLines = 1,
                                     .overflow = ui::TextOverflow::ellipsis})}),
          ui::SizedBox::create({.width = 8}),
          rowEnd(args.latencyLabel, args.country, std::make_shared<const VpnCity>(option), std::move(mark))};
      // Items keep the order of args.cities. The country id is part of the key, so equal city ids
      // in two countries stay distinct.
      items.push_back(TvFocusable::create(
          {.key = keyed(cityItemKey(country, option)),
           .onTap = pick,
           .borderRadius = 10,
           .child = ui::GestureDetector::create(
               {.onTap = pick,
                .behavior = ui::HitTestBehavior::opaque,
                .child = ui::Container::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 9}),
                                                .decoration = ui::BoxDecoration{.color = chosen ? kSelectedFill : kRowFill,
                                                                                .borderRadius = ui::BorderRadius::circular(10)},
                                                .child = ui::Row::create({.children = std::move(row)})})})}));
    }
    block.push_back(ui::SizedBox::create({.height = 8}));
    // The height limit is only an upper bound: the column takes its minimum height, so a few
    // cities give a small box. If args.cities is empty the box is still built, with no rows in it.
    block.push_back(ui::Container::create(
        {.key = keyed(kCityChoiceKey),
         .padding = ui::EdgeInsets::all(4),
         .decoration = ui::BoxDecoration{.color = kRowFill,
                                         .border = ui::Border::all({.color = kSubtitle.withOpacity(0.4)}),
                                         .borderRadius = ui::BorderRadius::circular(12)},
         // A country of many cities scrolls inside the choice instead of squeezing the list.
         .constraints = ui::BoxConstraints{.maxHeight = 220},
         .child = ui::SingleChildScrollView::create(
             {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(items)})})}));
  }
  // Stretching gives the children the full width, which the wrap and the warning text need for
  // their centring to refer to the whole block.
  return ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 10, .bottom = 4}),
                              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = std::move(block)})});
}

}  // namespace korvel::app::location_picker
