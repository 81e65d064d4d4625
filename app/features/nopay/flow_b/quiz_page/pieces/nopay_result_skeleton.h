#pragma once

// The result step's stand-in while the pick has not measured yet: three empty rounded
// blocks where the route drawing and the mode cards will be.
//
//   NopayResultSkeleton::create({.key = keyed("nopay-b5-skeleton")})

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayResultSkeletonProps {
  toolkit::ui::KeyRef key;
};

class NopayResultSkeleton final
    : public toolkit::ui::PropsWidget<NopayResultSkeleton, toolkit::ui::StatelessWidget, NopayResultSkeletonProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
