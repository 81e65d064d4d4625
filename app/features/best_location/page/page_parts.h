#pragma once

// The parts every view of the best-location page is made of: texts in the page's face,
// cards, the primary button, the owned badge, the re-measure link and the location row.
//
//   pageText(texts.tr("best_location_ready"), {.size = 22, .weight = ui::FontWeight::w700})
//   primaryButton(BestLocationPage::kStartKey, texts.tr("best_location_start"), start)
//   locationRow(latency, texts, language)        // flag, "Country · City", latency on the right

#include <functional>
#include <optional>
#include <string>

#include "app/features/best_location/controller/location_latency.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/painting/text/style/font_weight.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::best_location_page {

inline constexpr toolkit::ui::Color kGreen{0xFF4CD08A};
inline constexpr toolkit::ui::Color kDarkGreen{0xFF0F2A1E};
inline constexpr toolkit::ui::Color kCardGround{0xCC141E33};
inline constexpr toolkit::ui::Color kNeutralBorder{0x33FFFFFF};

// Glyphs of the icon font the page shows.
namespace icons {
inline const toolkit::ui::IconData bolt{0xea0b};
inline const toolkit::ui::IconData forkRoute{0xebac};
inline const toolkit::ui::IconData route{0xeacd};
inline const toolkit::ui::IconData split{0xe0b6};
inline const toolkit::ui::IconData globe{0xe80b};
inline const toolkit::ui::IconData speed{0xe9e4};
inline const toolkit::ui::IconData family{0xf1a2};
inline const toolkit::ui::IconData devices{0xe1b1};
inline const toolkit::ui::IconData sync{0xe627};
inline const toolkit::ui::IconData entry{0xea77};
inline const toolkit::ui::IconData arrow{0xe5c8};
inline const toolkit::ui::IconData arrowBack{0xe5c4};
inline const toolkit::ui::IconData check{0xe5ca};
}  // namespace icons

toolkit::ui::KeyRef pageKey(std::string name);

struct TextLook {
  double size = 14;
  toolkit::ui::Color color = KorvelPalette::white;
  toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400;
  toolkit::ui::TextAlign align = toolkit::ui::TextAlign::start;
  std::optional<int> maxLines;
};

// A text in "Raleway"; with maxLines, cut with an ellipsis.
toolkit::ui::WidgetPtr pageText(std::string text, TextLook look = {}, toolkit::ui::KeyRef key = nullptr);
toolkit::ui::WidgetPtr gap(double height);
toolkit::ui::WidgetPtr hgap(double width);

// A rounded card on the dark ground with the given border.
toolkit::ui::BoxDecoration cardDecoration(toolkit::ui::Color border = kNeutralBorder, double borderWidth = 1,
                                          toolkit::ui::Color ground = kCardGround);
toolkit::ui::WidgetPtr card(toolkit::ui::WidgetPtr child, toolkit::ui::KeyRef key = nullptr);

// The chevron pointing into the reading direction.
toolkit::ui::WidgetPtr chevron(toolkit::ui::BuildContext& context, toolkit::ui::Color color = KorvelPalette::muted);

// Full width, accent colour, label centred.
toolkit::ui::WidgetPtr primaryButton(const char* key, std::string label, std::function<void()> onPressed);
// A small label on a tinted ground.
toolkit::ui::WidgetPtr badge(std::string text, toolkit::ui::Color color);
// "best_location_already_yours" in green.
toolkit::ui::WidgetPtr ownedBadge(const toolkit::l10n::Localizations& texts);
// The re-measure link ("best-location-retry").
toolkit::ui::WidgetPtr retryLink(const toolkit::l10n::Localizations& texts, std::function<void()> onPressed);

// Flag, location label (one line) and the latency text in its colour.
toolkit::ui::WidgetPtr locationRow(const LocationLatency& location, const toolkit::l10n::Localizations& texts,
                                   const std::string& language);

}  // namespace korvel::app::best_location_page
