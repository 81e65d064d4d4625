/*
 * Holds one focus node and one highlight watch per ring and works out the border from them on each
 * build. A tap and a keyboard activation end in the same closure, which looks up the live state
 * before it calls onTap. Whether onTap is set decides if the ring takes taps and focus at all.
 */
#include "app/features/nopay/ui/controls/nopay_focus_ring.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focus.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class NopayFocusRingState final : public ui::State<NopayFocusRing> {
 public:
  // The watch gets only a weak pointer, so it does not keep the state alive.
  void didChangeDependencies() override { _highlight.follow(context(), weak_from_this()); }

  void dispose() override {
    _highlight.stop();
    _node->dispose();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const NopayFocusRingProps& p = widget().props;
    const bool enabled = static_cast<bool>(p.onTap);
    // Focus alone is not enough: under the touch highlight the focused ring stays bare.
    const bool highlighted = enabled && _node->hasPrimaryFocus() &&
                             _highlight.traditional();
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Holds the state weakly and reads onTap at call time, so a call after unmounting does nothing
    // and a callback replaced by a rebuild is the one that runs.
    auto activate = [weak] {
      auto self = std::static_pointer_cast<NopayFocusRingState>(weak.lock());
      if (self && self->mounted() && self->widget().props.onTap) self->widget().props.onTap();
    };
    // The border is painted in front of the child, inside its bounds; unfocused the same box
    // paints nothing, so the element tree keeps its shape and the child its state.
    ui::BoxDecoration border;
    if (highlighted) {
      border.border = ui::Border::all({.color = KorvelPalette::white, .width = NopayFocusRing::kBorderWidth});
      border.borderRadius = ui::BorderRadius::circular(p.borderRadius);
    }
    ui::WidgetPtr content = ui::DecoratedBox::create(
        {.decoration = border, .position = ui::DecorationPosition::foreground, .child = p.child});
    // The activate closure is never empty itself, so a missing onTap has to be passed on as a null
    // handler here.
    content = ui::GestureDetector::create(
        {.onTap = enabled ? std::function<void()>(activate) : nullptr, .child = std::move(content)});
    return TvFocus::activatable({.node = _node,
                                 .autofocus = p.autofocus,
                                 .enabled = enabled,
                                 .activate = activate,
                                 .rebuild = weak,
                                 .debugLabel = "NopayFocusRing",
                                 .child = std::move(content)});
  }

 private:
  // Made once per state, so the same node serves every rebuild until dispose() ends it.
  ui::FocusNodePtr _node = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "NopayFocusRing"});
  TvHighlightWatch _highlight;
};

}  // namespace

std::shared_ptr<ui::StateBase> NopayFocusRing::createState() const { return std::make_shared<NopayFocusRingState>(); }

}  // namespace korvel::app
