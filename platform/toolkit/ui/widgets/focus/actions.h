#pragma once

// Intents and actions: a key (or anything else) says what it wants done as an Intent, and
// the nearest Actions widget above the focused control that has an Action for that kind
// of intent does it. Controls put their behaviour into Actions; Shortcuts (shortcuts.h)
// and the focus manager's default bindings turn keys into intents.
//
//   Actions::create({.actions = {CallbackAction<ActivateIntent>::make([&](const ActivateIntent&) { onTap(); })},
//                    .child = ...});
//   Actions::maybeInvoke(context, ActivateIntent());    // true when an enabled action ran
//
// Lookup walks up from the context's element (itself included) to the first Actions that
// has an action for the intent's exact type; a disabled action there ends the lookup (the
// intent is not done and the key is not consumed).

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/toolkit/ui/widgets/focus/focus_traversal.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

class Intent {
 public:
  virtual ~Intent() = default;
  // The class name, for diagnostics.
  std::string typeName() const;
};

using IntentPtr = std::shared_ptr<const Intent>;

// Activate the focused control (press the button).
class ActivateIntent final : public Intent {};
// Dismiss what is on top (a dialog, a menu).
class DismissIntent final : public Intent {};
// Move the focus to the next / previous control.
class NextFocusIntent final : public Intent {};
class PreviousFocusIntent final : public Intent {};
// Move the focus to the nearest control in a direction.
class DirectionalFocusIntent final : public Intent {
 public:
  explicit DirectionalFocusIntent(TraversalDirection direction) : direction(direction) {}
  const TraversalDirection direction;
};
// Swallows a key without doing anything (a binding that blocks a default one).
class DoNothingIntent final : public Intent {};

class Action {
 public:
  virtual ~Action() = default;
  // The exact type of intent this action does.
  virtual std::type_index intentType() const = 0;
  virtual bool isEnabled(const Intent& intent) const {
    (void)intent;
    return true;
  }
  virtual void invoke(const Intent& intent) = 0;
};

using ActionPtr = std::shared_ptr<Action>;

// An action that calls a function (and asks another whether it is enabled, when given).
template <class I>
class CallbackAction final : public Action {
 public:
  explicit CallbackAction(std::function<void(const I&)> onInvoke, std::function<bool(const I&)> enabled = {})
      : _onInvoke(std::move(onInvoke)), _enabled(std::move(enabled)) {}
  static ActionPtr make(std::function<void(const I&)> onInvoke, std::function<bool(const I&)> enabled = {}) {
    return std::make_shared<CallbackAction>(std::move(onInvoke), std::move(enabled));
  }

  std::type_index intentType() const override { return typeid(I); }
  bool isEnabled(const Intent& intent) const override { return !_enabled || _enabled(static_cast<const I&>(intent)); }
  void invoke(const Intent& intent) override {
    if (_onInvoke) _onInvoke(static_cast<const I&>(intent));
  }

 private:
  std::function<void(const I&)> _onInvoke;
  std::function<bool(const I&)> _enabled;
};

struct ActionsProps {
  KeyRef key;
  std::vector<ActionPtr> actions;
  WidgetPtr child;
};

class Actions final : public PropsWidget<Actions, StatelessWidget, ActionsProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;

  // This widget's action for the intent's type, or null.
  Action* actionFor(const Intent& intent) const;
  // The action the lookup (see above) finds for `intent`, enabled or not; null when none.
  static Action* find(BuildContext& context, const Intent& intent);
  // Finds and, when it is enabled, invokes it; answers whether it ran.
  static bool maybeInvoke(BuildContext& context, const Intent& intent);
};

}  // namespace korvel::toolkit::ui
