#include "app/widgets/tv/tv_focusable.h"

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/tv/tv_focus.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class TvFocusableState final : public ui::State<TvFocusable> {
 public:
  void didChangeDependencies() override { _highlight.follow(context(), weak_from_this()); }

  void dispose() override {
    _highlight.stop();
    if (_ownNode) _ownNode->dispose();
    _ownNode.reset();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const TvFocusable& w = widget();
    const bool enabled = w.enabled();
    const ui::FocusNodePtr& node = effectiveNode();
    const bool highlighted = enabled && w.props.drawHighlight && node->hasPrimaryFocus() &&
                             _highlight.traditional();

    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto activate = [weak] {
      auto self = std::static_pointer_cast<TvFocusableState>(weak.lock());
      if (self && self->mounted() && self->widget().props.onTap) self->widget().props.onTap();
    };

    ui::WidgetPtr content = TvFocus::wrap(w.props.child, highlighted, w.props.borderRadius);
    if (w.props.semanticLabel) {
      content = ui::Semantics::create({.container = true,
                                       .label = *w.props.semanticLabel,
                                       .button = true,
                                       .focusable = enabled,
                                       .focused = node->hasPrimaryFocus(),
                                       .enabled = enabled,
                                       .onTap = enabled ? std::function<void()>(activate) : nullptr,
                                       .child = std::move(content)});
    }
    return TvFocus::activatable({.node = node,
                                 .autofocus = w.props.autofocus && TvDevice::isOn(),
                                 .enabled = enabled,
                                 .activate = activate,
                                 .rebuild = weak,
                                 .debugLabel = "TvFocusable",
                                 .child = std::move(content)});
  }

 private:
  const ui::FocusNodePtr& effectiveNode() {
    if (widget().props.focusNode) return widget().props.focusNode;
    if (!_ownNode) _ownNode = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "TvFocusable"});
    return _ownNode;
  }

  ui::FocusNodePtr _ownNode;
  TvHighlightWatch _highlight;
};

}  // namespace

std::shared_ptr<ui::StateBase> TvFocusable::createState() const { return std::make_shared<TvFocusableState>(); }

}  // namespace korvel::app
