#include "app/widgets/tv/tv_focusable.h"

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/tv/tv_focus.h"
#include "platform/toolkit/ui/widgets/focus/actions.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class TvFocusableState final : public ui::State<TvFocusable> {
 public:
  void didChangeDependencies() override {
    ui::FocusManager& manager = ui::Focus::managerOf(context());
    if (_manager == &manager) return;
    stopWatchingHighlight();
    _manager = &manager;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _highlightListener = manager.addHighlightModeListener([weak](ui::FocusHighlightMode) {
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    });
  }

  void dispose() override {
    stopWatchingHighlight();
    if (_ownNode) _ownNode->dispose();
    _ownNode.reset();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const TvFocusable& w = widget();
    const bool enabled = w.enabled();
    const ui::FocusNodePtr& node = effectiveNode();
    const bool highlighted = enabled && w.props.drawHighlight && node->hasPrimaryFocus() && _manager != nullptr &&
                             _manager->highlightMode() == ui::FocusHighlightMode::traditional;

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
    ui::WidgetPtr focus = ui::Focus::create({
        .focusNode = node,
        .autofocus = enabled && w.props.autofocus && TvDevice::isOn(),
        .onFocusChange = [weak](bool) {
          if (auto self = weak.lock(); self && self->mounted()) self->setState();
        },
        .onKeyEvent = [activate, enabled](ui::FocusNode&, const ui::KeyEvent& event) {
          if (!enabled || !TvFocus::isActivationKey(event)) return ui::KeyEventResult::ignored;
          activate();
          return ui::KeyEventResult::handled;
        },
        .canRequestFocus = enabled,
        .debugLabel = "TvFocusable",
        .child = std::move(content),
    });
    return ui::Actions::create({
        .actions = {ui::CallbackAction<ui::ActivateIntent>::make([activate](const ui::ActivateIntent&) { activate(); },
                                                                 [enabled](const ui::ActivateIntent&) { return enabled; })},
        .child = std::move(focus),
    });
  }

 private:
  const ui::FocusNodePtr& effectiveNode() {
    if (widget().props.focusNode) return widget().props.focusNode;
    if (!_ownNode) _ownNode = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "TvFocusable"});
    return _ownNode;
  }

  void stopWatchingHighlight() {
    if (_manager != nullptr && _highlightListener != 0) _manager->removeHighlightModeListener(_highlightListener);
    _manager = nullptr;
    _highlightListener = 0;
  }

  ui::FocusNodePtr _ownNode;
  ui::FocusManager* _manager = nullptr;
  toolkit::async::ChangeNotifier::ListenerId _highlightListener = 0;
};

}  // namespace

std::shared_ptr<ui::StateBase> TvFocusable::createState() const { return std::make_shared<TvFocusableState>(); }

}  // namespace korvel::app
