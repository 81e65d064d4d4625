#include "app/widgets/tv/tv_focus_ring.h"

#include "app/widgets/tv/tv_focus.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class TvFocusRingState final : public ui::State<TvFocusRing> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override {
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return ui::Focus::create({
        .onFocusChange = [weak](bool hasFocus) {
          auto self = std::static_pointer_cast<TvFocusRingState>(weak.lock());
          if (self && self->mounted() && self->_focusInside != hasFocus) {
            self->setState([&] { self->_focusInside = hasFocus; });
          }
        },
        .canRequestFocus = false,
        .skipTraversal = true,
        .debugLabel = "TvFocusRing",
        .child = TvFocus::wrap(widget().props.child, _focusInside, widget().props.borderRadius),
    });
  }

 private:
  bool _focusInside = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> TvFocusRing::createState() const { return std::make_shared<TvFocusRingState>(); }

}  // namespace korvel::app
