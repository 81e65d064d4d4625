#include "platform/toolkit/ui/widgets/focus/focus_traversal_group.h"

#include "platform/toolkit/ui/widgets/focus/focus.h"

namespace korvel::toolkit::ui {

namespace {

class FocusTraversalGroupState final : public State<FocusTraversalGroup> {
 public:
  void initState() override { applyPolicy(); }
  void didUpdateWidget(const FocusTraversalGroup&) override { applyPolicy(); }

  WidgetPtr build(BuildContext&) override {
    const auto& p = widget().props;
    return Focus::create({.focusNode = _node,
                          .canRequestFocus = false,
                          .skipTraversal = true,
                          .descendantsAreFocusable = p.descendantsAreFocusable,
                          .descendantsAreTraversable = p.descendantsAreTraversable,
                          .child = p.child});
  }

  void dispose() override { _node->dispose(); }

 private:
  void applyPolicy() {
    const auto& policy = widget().props.policy;
    _node->setTraversalPolicy(policy ? policy : FocusTraversal::defaultPolicy());
  }

  FocusNodePtr _node = std::make_shared<FocusNode>(
      FocusNode::Options{.debugLabel = "FocusTraversalGroup", .canRequestFocus = false, .skipTraversal = true});
};

}  // namespace

std::shared_ptr<StateBase> FocusTraversalGroup::createState() const {
  return std::make_shared<FocusTraversalGroupState>();
}

}  // namespace korvel::toolkit::ui
