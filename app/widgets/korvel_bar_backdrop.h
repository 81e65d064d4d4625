#pragma once

// KorvelBarBackdrop: what the top bar shows behind itself: a KorvelBarSlice of the page
// background (or of the given colour) and, while content is scrolled under the bar, a
// frosted veil that fades in (blurred, except in TV mode, where the veil is drawn without
// blur).
//
//   KorvelBarBackdrop::create({.backdropColor = std::nullopt, .scrolledUnder = listScrolled})

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct KorvelBarBackdropProps {
  toolkit::ui::KeyRef key;
  std::optional<toolkit::ui::Color> backdropColor;
  bool scrolledUnder = false;
};

class KorvelBarBackdrop final
    : public toolkit::ui::PropsWidget<KorvelBarBackdrop, toolkit::ui::StatelessWidget, KorvelBarBackdropProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
