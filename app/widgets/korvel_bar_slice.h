#pragma once

// KorvelBarSlice: paints, behind the top bar, the part of the page background that lies
// under the bar, so content scrolling under the bar seems to pass over the page itself.
//
//   KorvelBarSlice::create({})                              // aligned to the page background
//   KorvelBarSlice::create({.color = Color(0xFF101826)})    // a flat colour instead
//
// With a colour it fills itself with it. Without one it looks for the nearest
// PrimaryBackgroundScope: without a scope it fills itself with the page base colour; with
// one it paints the background decoration of the scope's type, translated so that the
// slice's origin falls on the same point of the background box and sized as that box (the
// base colour while either box is not laid out). The decoration painter is kept while the
// scope's type stays the same and made anew when it changes; it pings the slice's repaint
// notifier when the image has loaded. Both go with the slice. A rebuild repaints the slice
// only for another decoration painter or background key.

#include <optional>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct KorvelBarSliceProps {
  toolkit::ui::KeyRef key;
  std::optional<toolkit::ui::Color> color;
};

class KorvelBarSlice final
    : public toolkit::ui::PropsWidget<KorvelBarSlice, toolkit::ui::StatefulWidget, KorvelBarSliceProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// Where the slice's canvas must move the background to: the slice's origin as a point of
// the background box, and that box's size; none while either box is not laid out.
struct SliceAlignment {
  toolkit::ui::Offset originInBackground;
  toolkit::ui::Size backgroundSize;
};
std::optional<SliceAlignment> sliceAlignment(const toolkit::ui::BuildContext& slice,
                                             const toolkit::ui::GlobalKey& backgroundKey);

}  // namespace korvel::app
