/*
 * Lays out the last-minute sheet's route box from a home view: flag, exit name with an optional
 * detail line, and monthly price. The two helpers decide whether the detail and the price exist;
 * on nullopt the box leaves out that part together with its spacer. Nothing is stored between
 * calls, so the box shows the view as it was passed in.
 */
#include "app/features/nopay/screens/last_minute/nopay_last_minute_route.h"

#include <utility>

#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/features/nopay/screens/sheets/kit/nopay_sheet_look.h"
#include "app/features/nopay/ui/texts/nopay_texts.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr double kFlagSize = 32;

ui::KeyRef keyed(const char* name) { return ui::ValueKey<std::string>::make(name); }

}  // namespace

// Chooses the pair or the single price by isPair(), the same test that picks the caption under the
// price in the box; the two have to stay in step or a price would stand over the wrong caption.
std::optional<NopayPriceLine> nopayLastMinutePrice(const NopayHomeView& view) {
  if (!view.prices) return std::nullopt;
  return view.isPair() ? view.prices->perMonthPair() : view.prices->perMonthOne();
}

// Joins up to two parts. A pair with a direct home country gives the entry text, a middle dot and
// the direct text; with only one of them there is no dot, and with neither the result is nullopt,
// not an empty line.
std::optional<std::string> nopayLastMinuteDetail(const toolkit::l10n::Localizations& texts, const NopayHomeView& view) {
  std::string line;
  // A pair without an entry still gets the entry text, with an empty city name, instead of reading
  // an absent value.
  if (view.isPair()) line = npTr(texts, "row_entry", {{"city", view.entry ? view.entry->cityName : std::string()}});
  if (view.localDirect) {
    if (!line.empty()) line += " \u00b7 ";
    line += npTr(texts, "check_direct", {{"country", view.homeCountryName}});
  }
  if (line.empty()) return std::nullopt;
  return line;
}

ui::WidgetPtr nopayLastMinuteRouteBox(const toolkit::l10n::Localizations& texts, const NopayHomeView& view) {
  ui::WidgetList row;
  // A flag is drawn only for a two-character country code; otherwise its gap is dropped too, so
  // the name starts at the box's padding.
  if (view.exit.country.size() == 2) {
    row.push_back(npFlag(view.exit.country, kFlagSize));
    row.push_back(ui::SizedBox::create({.width = 12}));
  }
  ui::WidgetList names = {ui::Text::create({.data = view.exit.label(),
                                            .style = nopaySheetFace(16, NopaySheetLook::white, ui::FontWeight::w700),
                                            .maxLines = 2,
                                            .overflow = ui::TextOverflow::ellipsis})};
  if (std::optional<std::string> detail = nopayLastMinuteDetail(texts, view)) {
    names.push_back(ui::SizedBox::create({.height = 3}));
    names.push_back(ui::Text::create({.key = keyed(kNopayLastRouteDetailKey),
                                      .data = std::move(*detail),
                                      .style = nopaySheetFace(13, NopaySheetLook::mutedBlue),
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis}));
  }
  // Expanded gives the names the width that flag and price leave over, so a long name wraps to two
  // lines and is then cut with an ellipsis instead of pushing the price out of the row.
  row.push_back(ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                   .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                                   .children = std::move(names)})}));
  if (std::optional<NopayPriceLine> price = nopayLastMinutePrice(view)) {
    row.push_back(ui::SizedBox::create({.width = 12}));
    row.push_back(ui::Column::create(
        {.key = keyed(kNopayLastPriceKey),
         .mainAxisSize = ui::MainAxisSize::min,
         .crossAxisAlignment = ui::CrossAxisAlignment::end,
         .children = {ui::Text::create({.data = npPrice(texts, *price),
                                        .style = nopaySheetFace(16, NopaySheetLook::white, ui::FontWeight::w700),
                                        .maxLines = 1}),
                      ui::SizedBox::create({.height = 3}),
                      ui::Text::create({.data = npTr(texts, view.isPair() ? "two_vpn" : "one_vpn"),
                                        .style = nopaySheetFace(12, NopaySheetLook::mutedBlue),
                                        .maxLines = 1})}}));
  }
  return ui::Container::create(
      {.key = keyed(kNopayLastRouteKey),
       .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(14)),
       .decoration = ui::BoxDecoration{.color = NopaySheetLook::white.withOpacity(0.04),
                                       .border = ui::Border::all({.color = NopaySheetLook::border}),
                                       .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(14))},
       .child = ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = std::move(row)})});
}

}  // namespace korvel::app
