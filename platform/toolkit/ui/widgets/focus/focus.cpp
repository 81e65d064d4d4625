#include "platform/toolkit/ui/widgets/focus/focus.h"

#include <cstdint>

#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

namespace {

// Marks the subtree below a Focus with its node; `revision` changes with every focus
// change of the node, so that the subtree's readers rebuild.
struct FocusMarkerProps {
  KeyRef key;
  FocusNode* node = nullptr;
  std::uint64_t revision = 0;
  WidgetPtr child;
};

class FocusMarker final : public PropsWidget<FocusMarker, InheritedWidget, FocusMarkerProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    const auto& old = static_cast<const FocusMarker&>(oldWidget).props;
    return old.node != props.node || old.revision != props.revision;
  }
};

// The state of Focus and FocusScope: attaches a node (its own or the widget's) at this
// place of the focus tree and reports its focus changes.
template <class W, class Node>
class FocusAttachState final : public State<W> {
 public:
  void initState() override { takeNode(); }

  void didUpdateWidget(const W& oldWidget) override {
    if (oldWidget.props.focusNode != this->widget().props.focusNode) {
      releaseNode();
      takeNode();
    } else {
      applySettings();
    }
  }

  WidgetPtr build(BuildContext& context) override {
    FocusNode* parent = Focus::maybeOf(context);
    if (parent == nullptr) parent = &Focus::managerOf(context).rootScope();
    if (_node->parent() != parent) _node->reparent(parent);
    if (this->widget().props.autofocus && !_autofocusDone) {
      _autofocusDone = true;
      FocusScopeNode* scope = _node->enclosingScope();
      if (scope == nullptr || scope->focusedChild() == nullptr) _node->requestFocus();
    }
    return FocusMarker::create({.node = _node.get(), .revision = _revision, .child = this->widget().props.child});
  }

  void dispose() override {
    _node->removeListener(_listener);
    if (_node->context() == &this->context()) _node->setContext(nullptr);
    if (_node == _own) {
      _own->dispose();
    } else {
      _node->detach();
    }
    _own.reset();
    _node.reset();
  }

 private:
  void takeNode() {
    const auto& p = this->widget().props;
    if (p.focusNode) {
      _node = p.focusNode;
    } else {
      if (!_own) _own = std::make_shared<Node>(FocusNode::Options{.debugLabel = p.debugLabel});
      _node = _own;
    }
    applySettings();
    _node->setContext(&this->context());
    _listener = _node->addListener([this] { onNodeChanged(); });
    _hadFocus = _node->hasFocus();
  }

  // Leaves the node the widget no longer names: a given one goes out of the tree, our own
  // is kept (a later widget without a node takes it back).
  void releaseNode() {
    _node->removeListener(_listener);
    if (_node->context() == &this->context()) _node->setContext(nullptr);
    if (_node != _own) {
      _node->detach();
    } else {
      _own->detach();
    }
  }

  void applySettings() {
    const auto& p = this->widget().props;
    if (p.canRequestFocus) _node->setCanRequestFocus(*p.canRequestFocus);
    if (p.skipTraversal) _node->setSkipTraversal(*p.skipTraversal);
    if (p.descendantsAreFocusable) _node->setDescendantsAreFocusable(*p.descendantsAreFocusable);
    if (p.descendantsAreTraversable) _node->setDescendantsAreTraversable(*p.descendantsAreTraversable);
    if (p.onKeyEvent) _node->setOnKeyEvent(p.onKeyEvent);
    if (!p.debugLabel.empty()) _node->setDebugLabel(p.debugLabel);
  }

  void onNodeChanged() {
    if (!this->mounted()) return;
    const bool focused = _node->hasFocus();
    if (focused != _hadFocus) {
      _hadFocus = focused;
      if (this->widget().props.onFocusChange) this->widget().props.onFocusChange(focused);
    }
    if (!this->mounted()) return;
    this->setState([this] { ++_revision; });
  }

  std::shared_ptr<Node> _own;
  std::shared_ptr<FocusNode> _node;
  async::ChangeNotifier::ListenerId _listener = 0;
  bool _hadFocus = false;
  bool _autofocusDone = false;
  std::uint64_t _revision = 0;
};

}  // namespace

std::shared_ptr<StateBase> Focus::createState() const { return std::make_shared<FocusAttachState<Focus, FocusNode>>(); }

std::shared_ptr<StateBase> FocusScope::createState() const {
  return std::make_shared<FocusAttachState<FocusScope, FocusScopeNode>>();
}

FocusNode* Focus::maybeOf(BuildContext& context) {
  const auto* marker = context.dependOnInheritedWidgetOfExactType<FocusMarker>();
  return marker ? marker->props.node : nullptr;
}

bool Focus::isAt(BuildContext& context) {
  FocusNode* node = maybeOf(context);
  return node != nullptr && node->hasFocus();
}

FocusManager& Focus::managerOf(BuildContext& context) { return WidgetsBinding::of(context).service<FocusManager>(); }

FocusScopeNode& FocusScope::of(BuildContext& context) {
  if (FocusNode* node = Focus::maybeOf(context)) {
    if (FocusScopeNode* scope = node->nearestScope()) return *scope;
  }
  return Focus::managerOf(context).rootScope();
}

}  // namespace korvel::toolkit::ui
