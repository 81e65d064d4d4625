#pragma once

// TvFullFrameBackdrop: the dark rectangle behind the centred TV column, over the whole area
// it is given. Its colour alternates between 0xFF0A1220 and 0xFF0A1221 on every paint, so
// that no two composed frames are byte-identical (some TV compositors stop presenting a
// window whose frames do not change).

#include <memory>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

struct TvFullFrameBackdropProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class TvFullFrameBackdrop final
    : public toolkit::ui::PropsWidget<TvFullFrameBackdrop, toolkit::ui::StatefulWidget, TvFullFrameBackdropProps> {
 public:
  static constexpr toolkit::ui::Color kEvenColor{0xFF0A1220};
  static constexpr toolkit::ui::Color kOddColor{0xFF0A1221};

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app::detail
