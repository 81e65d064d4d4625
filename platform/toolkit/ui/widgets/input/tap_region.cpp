#include "platform/toolkit/ui/widgets/input/tap_region.h"

#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

class TapRegionState final : public State<TapRegion> {
 public:
  void initState() override {
    _binding = &WidgetsBinding::of(context());
    std::weak_ptr<StateBase> weak = weak_from_this();
    _route = _binding->pointers().router().addGlobalRoute([weak](const PointerEvent& event) {
      if (auto self = weak.lock()) static_cast<TapRegionState&>(*self).onPointer(event);
    });
  }

  void dispose() override {
    if (_binding != nullptr) _binding->pointers().router().removeGlobalRoute(_route);
    _binding = nullptr;
  }

  WidgetPtr build(BuildContext&) override { return widget().props.child; }

 private:
  void onPointer(const PointerEvent& event) {
    if (!event.isDown() || !mounted() || !widget().props.enabled) return;
    auto* box = dynamic_cast<RenderBox*>(context().findRenderObject());
    if (box == nullptr || !box->hasSize()) return;
    bool inside = box->globalRect().contains(event.position);
    const auto& callback = inside ? widget().props.onTapInside : widget().props.onTapOutside;
    if (callback) callback(event);
  }

  WidgetsBinding* _binding = nullptr;
  PointerRouter::RouteId _route = 0;
};

}  // namespace

std::shared_ptr<StateBase> TapRegion::createState() const { return std::make_shared<TapRegionState>(); }

}  // namespace korvel::toolkit::ui
