#pragma once

// ChangeLanguagePage (route name "Change Language Page"): the choice of the app's language.
// Takes no arguments. Under the top bar (back button, title "change_language") a large
// heading with the same key, then one button per language in the order of
// AppLanguage::alphabetical(), keyed "language_" and the code: the language's flag, its
// native name and, at the far end, a filled check for the language in use (the canonical
// code of the texts' locale) and a plain tick for the others. Every button is enabled;
// pressing one runs the language switch (language_switch.h), and the page stays open. A tap
// on empty space removes the keyboard focus.
//
//   MyNavigator::pushToRight(context, ChangeLanguagePage::kRouteName, ChangeLanguagePage::create({}));

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ChangeLanguagePageProps {
  toolkit::ui::KeyRef key;
};

class ChangeLanguagePage final : public toolkit::ui::PropsWidget<ChangeLanguagePage, toolkit::ui::StatelessWidget, ChangeLanguagePageProps> {
 public:
  static constexpr const char* kRouteName = "Change Language Page";
  static constexpr const char* kInUseAsset = "assets/images/buttons/checkmark_fill.png";
  static constexpr const char* kOtherAsset = "assets/images/buttons/tick.png";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
