#pragma once

// The look the test drive's full-screen pages (flow C's gate, the ended pages) share: their
// own dark ground, the glyphs of their badges and close button, the small spaced-capitals
// label, the large title and the centred body text, and the card that sums up what the test
// drive proved.
//
//   ui::Text::create({.data = npBcTr(texts, "c5_title"), .style = nopayPageTitle(),
//                     .textAlign = ui::TextAlign::center})
//   nopayPageCard(key, npTr(texts, "end_checked"), texts.languageCode(), std::move(lines))

#include <string>
#include <string_view>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

namespace NopayPageLook {
// Deeper than the app's page base, so the badge's glow stands out.
inline constexpr toolkit::ui::Color ground{0xFF060B16};
inline constexpr toolkit::ui::Color card{0xFF101A2D};
inline constexpr toolkit::ui::Color cardBorder{0x1FFFFFFF};
// The widest the content column grows on a wide window.
inline constexpr double kMaxWidth = 480;

inline const toolkit::ui::IconData pause{0xe034};
inline const toolkit::ui::IconData power{0xe8ac};
inline const toolkit::ui::IconData close{0xe5cd};
}  // namespace NopayPageLook

// Small and bold; spaced out, except in the languages whose script joins its letters (the
// spacing would break the joins).
toolkit::ui::TextStyle nopayPageLabelStyle(toolkit::ui::Color color, std::string_view languageCode);
toolkit::ui::TextStyle nopayPageTitle();
toolkit::ui::TextStyle nopayPageBody();
// A small centred note (the price lines under the buttons).
toolkit::ui::TextStyle nopayPageNote();

// `text` upper-cased in the shown language, centred, in the label style and colour.
toolkit::ui::WidgetPtr nopayPageLabel(const std::string& text, std::string_view languageCode,
                                      toolkit::ui::Color color, toolkit::ui::KeyRef key = nullptr);

// The summary card: a rounded panel on a faint border, headed by the small label, then the
// body's rows.
toolkit::ui::WidgetPtr nopayPageCard(toolkit::ui::KeyRef key, const std::string& label,
                                     std::string_view languageCode, toolkit::ui::WidgetList body);

}  // namespace korvel::app
