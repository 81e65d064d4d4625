#include "platform/toolkit/ui/material/icon.h"

#include "lib/text/utf8.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/font_registry.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

WidgetPtr Icon::build(BuildContext& context) const {
  Color color = Theme::of(context).colorScheme.onSurface;
  if (props.color) {
    color = *props.color;
  } else if (auto inherited = DefaultTextStyle::of(context).style.color) {
    color = *inherited;
  }
  std::string family;
  if (props.icon.fontFamily) {
    family = *props.icon.fontFamily;
  } else if (auto fonts = FontRegistry::current()) {
    family = fonts->iconFamily();
  }
  TextStyle style{.color = color, .fontSize = props.size, .height = 1.0};
  if (!family.empty()) style.fontFamily = family;
  WidgetPtr glyph = SizedBox::create({.width = props.size, .height = props.size,
                                      .child = Center::create({.child = Text::create({
                                          .data = text::utf8FromCodePoint(props.icon.codePoint), .style = style,
                                          .softWrap = false, .maxLines = 1, .textScaleFactor = 1.0})})});
  if (props.semanticLabel.empty()) return ExcludeSemantics::create({.child = glyph});
  return Semantics::create({.excludeSemantics = true, .label = props.semanticLabel, .image = true, .child = glyph});
}

}  // namespace korvel::toolkit::ui
