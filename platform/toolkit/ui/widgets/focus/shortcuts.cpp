#include "platform/toolkit/ui/widgets/focus/shortcuts.h"

#include "platform/toolkit/ui/services/hardware_keyboard.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"

namespace korvel::toolkit::ui {

bool SingleActivator::accepts(const KeyEvent& event, const HardwareKeyboard* keyboard) const {
  if (event.isUp() || event.logicalKey != trigger) return false;
  if (event.isRepeat() && !includeRepeats) return false;
  const int held = event.modifiers | (keyboard != nullptr ? keyboard->modifiers() : 0);
  const int wanted = (shift ? kShiftModifier : 0) | (control ? kControlModifier : 0) | (alt ? kAltModifier : 0) |
                     (meta ? kMetaModifier : 0);
  return held == wanted;
}

void ShortcutMap::set(SingleActivator activator, IntentPtr intent) {
  for (auto& entry : _entries) {
    if (entry.first == activator) {
      entry.second = std::move(intent);
      return;
    }
  }
  _entries.emplace_back(activator, std::move(intent));
}

IntentPtr ShortcutMap::find(const KeyEvent& event, const HardwareKeyboard* keyboard) const {
  for (const auto& [activator, intent] : _entries) {
    if (activator.accepts(event, keyboard)) return intent;
  }
  return nullptr;
}

bool invokeIntentForFocus(FocusManager& manager, const Intent& intent) {
  FocusNode* primary = manager.primaryFocus();
  BuildContext* context = primary != nullptr ? primary->context() : nullptr;
  if (context != nullptr && context->mounted() && Actions::maybeInvoke(*context, intent)) return true;
  if (dynamic_cast<const NextFocusIntent*>(&intent) != nullptr) return FocusTraversal::next(manager);
  if (dynamic_cast<const PreviousFocusIntent*>(&intent) != nullptr) return FocusTraversal::previous(manager);
  if (const auto* directional = dynamic_cast<const DirectionalFocusIntent*>(&intent)) {
    return FocusTraversal::inDirection(manager, directional->direction);
  }
  return dynamic_cast<const DoNothingIntent*>(&intent) != nullptr;
}

const ShortcutMap& Shortcuts::defaults() {
  static const ShortcutMap map{
      {SingleActivator{.trigger = LogicalKey::tab}, intent<NextFocusIntent>()},
      {SingleActivator{.trigger = LogicalKey::tab, .shift = true}, intent<PreviousFocusIntent>()},
      {SingleActivator{.trigger = LogicalKey::arrowUp}, intent<DirectionalFocusIntent>(TraversalDirection::up)},
      {SingleActivator{.trigger = LogicalKey::arrowDown}, intent<DirectionalFocusIntent>(TraversalDirection::down)},
      {SingleActivator{.trigger = LogicalKey::arrowLeft}, intent<DirectionalFocusIntent>(TraversalDirection::left)},
      {SingleActivator{.trigger = LogicalKey::arrowRight}, intent<DirectionalFocusIntent>(TraversalDirection::right)},
      {SingleActivator{.trigger = LogicalKey::enter, .includeRepeats = false}, intent<ActivateIntent>()},
      {SingleActivator{.trigger = LogicalKey::numpadEnter, .includeRepeats = false}, intent<ActivateIntent>()},
      {SingleActivator{.trigger = LogicalKey::space, .includeRepeats = false}, intent<ActivateIntent>()},
      {SingleActivator{.trigger = LogicalKey::select, .includeRepeats = false}, intent<ActivateIntent>()},
      {SingleActivator{.trigger = LogicalKey::escape}, intent<DismissIntent>()},
  };
  return map;
}

namespace {

class ShortcutsState final : public State<Shortcuts> {
 public:
  void initState() override {
    _node->setOnKeyEvent([this](FocusNode& node, const KeyEvent& event) {
      FocusManager* manager = node.manager();
      if (manager == nullptr) return KeyEventResult::ignored;
      const IntentPtr found = widget().props.shortcuts.find(event, &manager->keyboard());
      if (!found) return KeyEventResult::ignored;
      return invokeIntentForFocus(*manager, *found) ? KeyEventResult::handled : KeyEventResult::ignored;
    });
  }

  WidgetPtr build(BuildContext&) override {
    const auto& p = widget().props;
    return Focus::create({.focusNode = _node,
                          .canRequestFocus = false,
                          .skipTraversal = true,
                          .debugLabel = p.debugLabel.empty() ? "Shortcuts" : p.debugLabel,
                          .child = p.child});
  }

  void dispose() override { _node->dispose(); }

 private:
  FocusNodePtr _node = std::make_shared<FocusNode>(FocusNode::Options{.canRequestFocus = false, .skipTraversal = true});
};

}  // namespace

std::shared_ptr<StateBase> Shortcuts::createState() const { return std::make_shared<ShortcutsState>(); }

}  // namespace korvel::toolkit::ui
