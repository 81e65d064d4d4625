/*
 * Each build schedules one size report for the end of its frame and passes the child through
 * unchanged.
 */
#include "app/features/nopay/home/items/nopay_measured.h"

#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class MeasuredState final : public ui::State<NopayMeasured> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    // The size is known once the frame that lays this build out is done.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetsBinding::of(context).addPostFrameCallback([weak](ui::MonoTime) {
      auto self = std::static_pointer_cast<MeasuredState>(weak.lock());
      // The callback holds only a weak pointer, so the state may be gone by now, or be alive but
      // out of the tree, where its context must not be used.
      if (!self || !self->mounted()) return;
      const std::optional<ui::Size> size = self->context().size();
      // The props are read here, not at build time, so the current widget's callback gets the
      // size.
      if (size && self->widget().props.onSize) self->widget().props.onSize(*size);
    });
    return widget().props.child;
  }
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayMeasured::createState() const { return std::make_shared<MeasuredState>(); }

}  // namespace korvel::app
