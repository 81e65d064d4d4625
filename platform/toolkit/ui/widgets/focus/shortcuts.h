#pragma once

// Shortcuts: key combinations bound to intents, for the subtree below the widget.
//
//   Shortcuts::create({.shortcuts = ShortcutMap{{SingleActivator{LogicalKey::arrowDown}, intent<NextFocusIntent>()},
//                                                {SingleActivator{LogicalKey::arrowUp},
//                                                intent<PreviousFocusIntent>()}},
//                      .child = app});
//
// The widget puts a focus node (never focused itself, skipped by traversal) into the focus
// chain; a key that reaches it and matches a binding becomes its intent, invoked through
// the Actions around the primary focus (Actions::maybeInvoke). When it ran, the key is
// consumed; otherwise the key goes on up the chain. Traversal intents that no Actions
// take are done here too (move the focus), as the focus manager's defaults do.
//
// Matching: the trigger key, with exactly the modifiers asked for (Shift+Tab does not
// match Tab); repeats match only when includeRepeats is set; releases never match.

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/widgets/focus/actions.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

class FocusManager;
class HardwareKeyboard;

struct SingleActivator {
  LogicalKey trigger;
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool meta = false;
  bool includeRepeats = true;

  // The modifiers are the event's, together with those the keyboard state holds.
  bool accepts(const KeyEvent& event, const HardwareKeyboard* keyboard) const;
  bool operator==(const SingleActivator&) const = default;
};

template <class I, class... Args>
IntentPtr intent(Args&&... args) {
  return std::make_shared<const I>(std::forward<Args>(args)...);
}

class ShortcutMap {
 public:
  using Entry = std::pair<SingleActivator, IntentPtr>;

  ShortcutMap() = default;
  ShortcutMap(std::initializer_list<Entry> entries) : _entries(entries) {}

  // A binding for an activator already bound replaces it.
  void set(SingleActivator activator, IntentPtr intent);
  // The intent of the first binding that accepts the event; null when none.
  IntentPtr find(const KeyEvent& event, const HardwareKeyboard* keyboard) const;
  const std::vector<Entry>& entries() const { return _entries; }
  bool empty() const { return _entries.empty(); }

 private:
  std::vector<Entry> _entries;
};

// Invokes `intent` for the primary focus of `manager`: through the Actions around it,
// else, for a traversal intent, by moving the focus. Answers whether something was done.
bool invokeIntentForFocus(FocusManager& manager, const Intent& intent);

struct ShortcutsProps {
  KeyRef key;
  ShortcutMap shortcuts;
  std::string debugLabel;
  WidgetPtr child;
};

class Shortcuts final : public PropsWidget<Shortcuts, StatefulWidget, ShortcutsProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The bindings every app has (the focus manager's defaults): Tab / Shift+Tab next and
  // previous, the arrows directional, Enter, numpad Enter, Space and Select activate
  // (presses only: holding the key does not activate again), Escape dismisses.
  static const ShortcutMap& defaults();
};

}  // namespace korvel::toolkit::ui
