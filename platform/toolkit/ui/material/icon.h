#pragma once

// Icon: one glyph of the icon font (the font registry's icon family), by code point.
//
//   Icon::create({.icon = Icons::close, .size = 22, .color = Colors::white})
//
// Without a colour it takes the colour of the DefaultTextStyle around it (what a button
// sets for its content), else the theme's onSurface. The box is size x size.
//
// An icon is decorative for readers (its glyph says nothing) unless given a semanticLabel,
// which it then says as an image.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct IconData {
  char32_t codePoint = 0;
  // The family the glyph is in; unset uses the registry's icon family.
  std::optional<std::string> fontFamily;
  bool operator==(const IconData&) const = default;
};

// Code points of the icon font's glyphs the controls use.
namespace Icons {
inline const IconData add{0xe145};
inline const IconData close{0xe5cd};
inline const IconData check{0xe5ca};
inline const IconData arrowBack{0xe5c4};
inline const IconData arrowDropDown{0xe5c5};
inline const IconData chevronRight{0xe5cc};
inline const IconData moreVert{0xe5d4};
inline const IconData refresh{0xe5d5};
inline const IconData search{0xe8b6};
inline const IconData settings{0xe8b8};
inline const IconData info{0xe88e};
inline const IconData error{0xe000};
inline const IconData powerSettingsNew{0xe8ac};
inline const IconData favorite{0xe87d};
}  // namespace Icons

struct IconProps {
  KeyRef key;
  IconData icon;
  double size = 24;
  std::optional<Color> color;
  std::string semanticLabel;
};

class Icon final : public PropsWidget<Icon, StatelessWidget, IconProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;
};

}  // namespace korvel::toolkit::ui
