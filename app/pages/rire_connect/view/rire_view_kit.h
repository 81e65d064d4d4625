#pragma once

// The drawing pieces the outside-client link page's cards share: the colours, text styles,
// glyphs, the card frame, pills and chips, and the page's buttons.

#include <functional>
#include <optional>
#include <string>

#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app::rire_connect {

namespace ui = toolkit::ui;

// Glyphs of the icon font that only this page uses.
namespace Glyphs {
inline const ui::IconData refresh{0xe5d5};
inline const ui::IconData key{0xe73c};
inline const ui::IconData phoneIphone{0xe325};
inline const ui::IconData tablet{0xe32f};
inline const ui::IconData smartphone{0xe32c};
inline const ui::IconData laptop{0xe31e};
inline const ui::IconData devicesOther{0xe337};
inline const ui::IconData lockOpen{0xe898};
inline const ui::IconData southEast{0xf1e4};
inline const ui::IconData southWest{0xf1e3};
inline const ui::IconData east{0xf1df};
inline const ui::IconData west{0xf1e6};
}  // namespace Glyphs

namespace Colors {
inline constexpr ui::Color card{0xFF141E33};
inline constexpr ui::Color border{0x33FFFFFF};
inline constexpr ui::Color accentTeal{0xFF1DD1A1};
inline constexpr ui::Color blue{0xFF3D7BFF};
inline constexpr ui::Color green{0xFF2ECC71};
inline constexpr ui::Color red{0xFFE53935};
inline constexpr ui::Color text{0xFFFFFFFF};
inline constexpr ui::Color muted{0xFF8A97B3};
}  // namespace Colors

ui::KeyRef key(const std::string& name);
ui::TextStyle style(double size, ui::Color color = Colors::text, ui::FontWeight weight = ui::FontWeight::w400);
ui::WidgetPtr gap(double height);
ui::WidgetPtr hgap(double width);
ui::WidgetPtr label(std::string data, ui::TextStyle textStyle, ui::KeyRef k = nullptr, std::optional<int> maxLines = std::nullopt);

// A rounded card: `compact` tightens its padding.
ui::WidgetPtr card(ui::KeyRef k, bool compact, ui::WidgetList children, ui::Color borderColor = Colors::border);
// A small rounded pill with an optional icon.
ui::WidgetPtr pill(ui::KeyRef k, std::string text, ui::Color color, std::optional<ui::IconData> icon = std::nullopt);
// An icon on a tinted square.
ui::WidgetPtr iconTile(ui::IconData icon, ui::Color color);

// An entry city (with the Russian flag) and an exit country (with its flag for a two-letter code).
ui::WidgetPtr entryCityChip(ui::KeyRef k, std::string labelText);
ui::WidgetPtr exitCountryChip(ui::KeyRef k, const std::string& code);

// The page's filled button (icon, label) and its secondary button (drawn active when set).
ui::WidgetPtr filledButton(ui::KeyRef k, ui::IconData icon, std::string text, std::function<void()> onPressed);
ui::WidgetPtr secondaryButton(ui::KeyRef k, ui::WidgetPtr leading, std::string text, bool compact, bool active,
                              std::function<void()> onPressed);

}  // namespace korvel::app::rire_connect
