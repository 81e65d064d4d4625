#pragma once

// Localizations: the texts of the language in use (l10n::Localizations) for the tree below,
// with the language's reading direction (it puts a Directionality below itself).
//
//   Localizations::create({.localizations = controller.current(), .child = app});
//   const l10n::Localizations& texts = Localizations::of(context);
//   texts.tr("connect");  texts.plural("days_left", 3);
//
// A new Localizations object (a language switch, a reload) rebuilds every dependent. Without
// any above, of() answers an empty set of texts for "en" (every lookup shows its key).

#include <memory>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::toolkit::ui {

struct LocalizationsProps {
  KeyRef key;
  std::shared_ptr<const l10n::Localizations> localizations;
  WidgetPtr child;
};

class Localizations final : public PropsWidget<Localizations, StatelessWidget, LocalizationsProps> {
 public:
  using PropsWidget::PropsWidget;
  WidgetPtr build(BuildContext& context) const override;

  static const l10n::Localizations& of(BuildContext& context);
  // Null when there is none above.
  static std::shared_ptr<const l10n::Localizations> maybeOf(BuildContext& context);
};

}  // namespace korvel::toolkit::ui
