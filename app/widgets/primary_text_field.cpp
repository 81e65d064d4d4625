#include "app/widgets/primary_text_field.h"

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr PrimaryTextField::build(ui::BuildContext& context) const {
  // The toolkit's field tints its outline with the primary colour while focused; this field
  // keeps one thin muted outline whatever the focus.
  ui::ThemeData theme = ui::Theme::of(context);
  theme.colorScheme.outline = KorvelPalette::muted;
  theme.colorScheme.primary = KorvelPalette::muted;
  // The visible box itself is 320 by 55, so the TV ring drawn around the field lies on its
  // outline; its corners are the ring's.
  ui::WidgetPtr field = ui::SizedBox::create({
      .width = kWidth,
      .child = ui::TextField::create({
          .controller = props.controller,
          .focusNode = props.focusNode,
          .decoration = {.hintText = props.hint,
                         .semanticsLabel = props.label,
                         .border = ui::InputBorderKind::outline,
                         .fillColor = KorvelPalette::darkSurface,
                         .constraints = ui::BoxConstraints::tight({kWidth, kHeight}),
                         .borderRadius = ui::BorderRadius::circular(kTvRingRadius),
                         // Clear of the rounded ends.
                         .contentPadding = ui::EdgeInsets::symmetric({.horizontal = 20, .vertical = 10})},
          .style = ui::TextStyle{.color = KorvelPalette::white, .fontFamily = KorvelPalette::kFontFamily,
                                 .fontSize = 15},
          .obscureText = props.obscure,
          .autocorrect = props.autocorrect,
          .enableSuggestions = props.enableSuggestions,
          .keyboardType = props.keyboardType,
          .textInputAction = props.textInputAction,
          .inputFormatters = props.inputFormatters,
          .maxLength = props.maxLength,
          .onSubmitted = props.onSubmitted,
      }),
  });
  field = ui::Theme::create({.data = std::move(theme), .child = std::move(field)});
  if (TvDevice::isOn()) field = TvFocusRing::create({.borderRadius = kTvRingRadius, .child = std::move(field)});
  return ui::Column::create({
      .mainAxisSize = ui::MainAxisSize::min,
      .crossAxisAlignment = ui::CrossAxisAlignment::start,
      // Readers hear the label as the field's name, not twice.
      .children = {ui::ExcludeSemantics::create({.child = ui::Text::create(
                       {.data = props.label,
                        .style = ui::TextStyle{.color = KorvelPalette::muted,
                                               .fontFamily = KorvelPalette::kFontFamily,
                                               .fontSize = 13}})}),
                   ui::SizedBox::create({.height = 6}), std::move(field)},
  });
}

}  // namespace korvel::app
