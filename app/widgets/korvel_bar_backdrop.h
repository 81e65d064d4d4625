#pragma once

// KorvelBarBackdrop: what the top bar shows behind itself. Over content at rest the bar is
// clear: the KorvelBarSlice of the page background (or of the given colour). As soon as
// content is scrolled under it, it fades (180 ms, ease out) into frosted glass: a
// background blur (not in TV mode), the slice turned translucent, and a white hairline at
// its bottom edge (key "korvel-app-bar-line"); back again when the content returns to its
// start.
//
//   KorvelBarBackdrop::create({.backdropColor = std::nullopt, .scrolledUnder = listScrolled})
//
// Which scroll position counts as scrolled under the bar is korvelBarScrolled's rule, for a
// page that follows its scroll view's update notifications.

#include <chrono>
#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"

namespace korvel::app {

// The values of the glass.
struct KorvelBarGlass {
  double blurredOpacity = 0.48;  // the slice's opacity over a blur
  double blurSigma = 12;
  double plainOpacity = 0.92;  // the slice's opacity without a blur
  double lineOpacity = 0.08;
  double lineHeight = 1;
  std::chrono::milliseconds fadeDuration{180};
  static const KorvelBarGlass current;
  // Background blur is not used in TV mode.
  static bool useBlur();
  // The slice's opacity at the fade value t (0 clear, 1 glass).
  double sliceOpacity(double t) const;
};

struct KorvelBarBackdropProps {
  toolkit::ui::KeyRef key;
  std::optional<toolkit::ui::Color> backdropColor;
  bool scrolledUnder = false;
};

class KorvelBarBackdrop final
    : public toolkit::ui::PropsWidget<KorvelBarBackdrop, toolkit::ui::StatefulWidget, KorvelBarBackdropProps> {
 public:
  static constexpr const char* kLineKey = "korvel-app-bar-line";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Whether a scroll update puts content under the bar: only updates of a scroll view directly
// under the page (depth 0) and vertical ones count; content growing downwards is scrolled
// past its start (overscroll above the start is not), content growing upwards has content
// after the visible part. None: the notification does not decide (another kind, deeper or
// horizontal).
std::optional<bool> korvelBarScrolled(const toolkit::ui::ScrollNotification& notification);

}  // namespace korvel::app
