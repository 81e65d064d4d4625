#include "platform/toolkit/ui/widgets/ambient/localizations.h"

#include "platform/toolkit/ui/widgets/ambient/directionality.h"

namespace korvel::toolkit::ui {

namespace {

struct LocalizationsScopeProps {
  KeyRef key;
  std::shared_ptr<const l10n::Localizations> localizations;
  WidgetPtr child;
};

// The inherited part: dependents rebuild when the Localizations object is another one.
class LocalizationsScope final : public PropsWidget<LocalizationsScope, InheritedWidget, LocalizationsScopeProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override {
    return static_cast<const LocalizationsScope&>(oldWidget).props.localizations != props.localizations;
  }
};

}  // namespace

WidgetPtr Localizations::build(BuildContext&) const {
  const TextDirection direction = props.localizations ? props.localizations->textDirection() : TextDirection::ltr;
  return LocalizationsScope::create(
      {.localizations = props.localizations,
       .child = Directionality::create({.textDirection = direction, .child = props.child})});
}

std::shared_ptr<const l10n::Localizations> Localizations::maybeOf(BuildContext& context) {
  const LocalizationsScope* scope = context.dependOnInheritedWidgetOfExactType<LocalizationsScope>();
  return scope != nullptr ? scope->props.localizations : nullptr;
}

const l10n::Localizations& Localizations::of(BuildContext& context) {
  static const l10n::Localizations fallback = l10n::Localizations::empty(l10n::Locale("en"));
  const LocalizationsScope* scope = context.dependOnInheritedWidgetOfExactType<LocalizationsScope>();
  return scope != nullptr && scope->props.localizations ? *scope->props.localizations : fallback;
}

}  // namespace korvel::toolkit::ui
