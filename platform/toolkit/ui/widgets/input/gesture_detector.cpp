#include "platform/toolkit/ui/widgets/input/gesture_detector.h"

#include <memory>
#include <vector>

#include "platform/toolkit/ui/widgets/input/gesture_semantics.h"
#include "platform/toolkit/ui/widgets/input/listener.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

bool GestureDetector::hasTap() const { return props.onTapDown || props.onTapUp || props.onTap || props.onTapCancel; }
bool GestureDetector::hasLongPress() const {
  return props.onLongPress || props.onLongPressStart || props.onLongPressMoveUpdate || props.onLongPressEnd ||
         props.onLongPressUp || props.onLongPressCancel;
}
bool GestureDetector::hasVerticalDrag() const {
  return props.onVerticalDragDown || props.onVerticalDragStart || props.onVerticalDragUpdate ||
         props.onVerticalDragEnd || props.onVerticalDragCancel;
}
bool GestureDetector::hasHorizontalDrag() const {
  return props.onHorizontalDragDown || props.onHorizontalDragStart || props.onHorizontalDragUpdate ||
         props.onHorizontalDragEnd || props.onHorizontalDragCancel;
}
bool GestureDetector::hasPan() const {
  return props.onPanDown || props.onPanStart || props.onPanUpdate || props.onPanEnd || props.onPanCancel;
}

namespace {

// Calls the member `field` of the current props with the arguments, when it is set.
#define KORVEL_FORWARD(field)                               \
  [this](const auto&... args) {                             \
    if (const auto& fn = widget().props.field) fn(args...); \
  }

class GestureDetectorState final : public State<GestureDetector> {
 public:
  void initState() override { syncRecognizers(); }
  void didUpdateWidget(const GestureDetector&) override { syncRecognizers(); }
  void dispose() override { disposeAll(); }

  WidgetPtr build(BuildContext&) override {
    const auto& p = widget().props;
    const HitTestBehavior behavior =
        p.behavior.value_or(p.child ? HitTestBehavior::deferToChild : HitTestBehavior::opaque);
    // The mark tells what lies under a pointer which gestures this detector answers.
    return GestureSemantics::create(
        {.tap = widget().hasTap(),
         .longPress = widget().hasLongPress(),
         .child = Listener::create({.onPointerDown = [this](const PointerEvent& down) { addPointer(down); },
                                    .behavior = behavior,
                                    .child = p.child})});
  }

 private:
  PointerDispatcher& dispatcher() { return WidgetsBinding::of(context()).pointers(); }

  void addPointer(const PointerEvent& down) {
    // Copied: a recognizer's callback may rebuild the detector and change the set.
    const std::vector<GestureRecognizer*> all = recognizers();
    for (GestureRecognizer* r : all) r->addPointer(down);
  }

  std::vector<GestureRecognizer*> recognizers() const {
    std::vector<GestureRecognizer*> out;
    if (_tap) out.push_back(_tap.get());
    if (_longPress) out.push_back(_longPress.get());
    if (_vertical) out.push_back(_vertical.get());
    if (_horizontal) out.push_back(_horizontal.get());
    if (_pan) out.push_back(_pan.get());
    return out;
  }

  template <class R>
  static void drop(std::unique_ptr<R>& r) {
    if (!r) return;
    r->dispose();
    r.reset();
  }

  void configureDrag(DragGestureRecognizer& r) {
    r.dragStartBehavior = widget().props.dragStartBehavior;
    r.setSupportedKind(widget().props.supportedKind);
  }

  void syncRecognizers() {
    const GestureDetector& w = widget();
    if (w.hasTap() && !_tap) {
      _tap = std::make_unique<TapGestureRecognizer>(dispatcher());
      _tap->onTapDown = KORVEL_FORWARD(onTapDown);
      _tap->onTapUp = KORVEL_FORWARD(onTapUp);
      _tap->onTap = KORVEL_FORWARD(onTap);
      _tap->onTapCancel = KORVEL_FORWARD(onTapCancel);
    } else if (!w.hasTap()) {
      drop(_tap);
    }
    if (w.hasLongPress() && !_longPress) {
      _longPress = std::make_unique<LongPressGestureRecognizer>(dispatcher());
      _longPress->onLongPress = KORVEL_FORWARD(onLongPress);
      _longPress->onLongPressStart = KORVEL_FORWARD(onLongPressStart);
      _longPress->onLongPressMoveUpdate = KORVEL_FORWARD(onLongPressMoveUpdate);
      _longPress->onLongPressEnd = KORVEL_FORWARD(onLongPressEnd);
      _longPress->onLongPressUp = KORVEL_FORWARD(onLongPressUp);
      _longPress->onLongPressCancel = KORVEL_FORWARD(onLongPressCancel);
    } else if (!w.hasLongPress()) {
      drop(_longPress);
    }
    if (w.hasVerticalDrag() && !_vertical) {
      _vertical = std::make_unique<VerticalDragGestureRecognizer>(dispatcher());
      _vertical->onDown = KORVEL_FORWARD(onVerticalDragDown);
      _vertical->onStart = KORVEL_FORWARD(onVerticalDragStart);
      _vertical->onUpdate = KORVEL_FORWARD(onVerticalDragUpdate);
      _vertical->onEnd = KORVEL_FORWARD(onVerticalDragEnd);
      _vertical->onCancel = KORVEL_FORWARD(onVerticalDragCancel);
    } else if (!w.hasVerticalDrag()) {
      drop(_vertical);
    }
    if (w.hasHorizontalDrag() && !_horizontal) {
      _horizontal = std::make_unique<HorizontalDragGestureRecognizer>(dispatcher());
      _horizontal->onDown = KORVEL_FORWARD(onHorizontalDragDown);
      _horizontal->onStart = KORVEL_FORWARD(onHorizontalDragStart);
      _horizontal->onUpdate = KORVEL_FORWARD(onHorizontalDragUpdate);
      _horizontal->onEnd = KORVEL_FORWARD(onHorizontalDragEnd);
      _horizontal->onCancel = KORVEL_FORWARD(onHorizontalDragCancel);
    } else if (!w.hasHorizontalDrag()) {
      drop(_horizontal);
    }
    if (w.hasPan() && !_pan) {
      _pan = std::make_unique<PanGestureRecognizer>(dispatcher());
      _pan->onDown = KORVEL_FORWARD(onPanDown);
      _pan->onStart = KORVEL_FORWARD(onPanStart);
      _pan->onUpdate = KORVEL_FORWARD(onPanUpdate);
      _pan->onEnd = KORVEL_FORWARD(onPanEnd);
      _pan->onCancel = KORVEL_FORWARD(onPanCancel);
    } else if (!w.hasPan()) {
      drop(_pan);
    }
    for (GestureRecognizer* r : recognizers()) r->setSupportedKind(w.props.supportedKind);
    if (_vertical) configureDrag(*_vertical);
    if (_horizontal) configureDrag(*_horizontal);
    if (_pan) configureDrag(*_pan);
  }

  void disposeAll() {
    drop(_tap);
    drop(_longPress);
    drop(_vertical);
    drop(_horizontal);
    drop(_pan);
  }

  std::unique_ptr<TapGestureRecognizer> _tap;
  std::unique_ptr<LongPressGestureRecognizer> _longPress;
  std::unique_ptr<VerticalDragGestureRecognizer> _vertical;
  std::unique_ptr<HorizontalDragGestureRecognizer> _horizontal;
  std::unique_ptr<PanGestureRecognizer> _pan;
};

#undef KORVEL_FORWARD

}  // namespace

std::shared_ptr<StateBase> GestureDetector::createState() const { return std::make_shared<GestureDetectorState>(); }

}  // namespace korvel::toolkit::ui
