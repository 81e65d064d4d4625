#include "platform/toolkit/ui/widgets/animation/implicit/animated_align.h"

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"

namespace korvel::toolkit::ui {

namespace {

class AnimatedAlignState final : public ImplicitlyAnimatedState<AnimatedAlign> {
 protected:
  void updateTweens() override {
    const auto& p = widget().props;
    track(_alignment, p.alignment);
    track(_widthFactor, p.widthFactor);
    track(_heightFactor, p.heightFactor);
  }

 public:
  WidgetPtr build(BuildContext&) override {
    return Align::create({.alignment = value(_alignment),
                          .widthFactor = value(_widthFactor),
                          .heightFactor = value(_heightFactor),
                          .child = widget().props.child});
  }

 private:
  ImplicitValue<AlignmentGeometry> _alignment;
  ImplicitValue<std::optional<double>> _widthFactor;
  ImplicitValue<std::optional<double>> _heightFactor;
};

}  // namespace

std::shared_ptr<StateBase> AnimatedAlign::createState() const { return std::make_shared<AnimatedAlignState>(); }

}  // namespace korvel::toolkit::ui
