#pragma once

// What the picker tests share: a themed navigator under the texts of one language on a
// widget tester with the test fonts, a page to open the pickers from, and a look at a
// control's semantics.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"

namespace korvel::toolkit::ui::picker_testing {

inline KeyRef key(const std::string& name) { return ValueKey<std::string>::make(name); }

// Public: the tests' tables of steps drive it.
class PickerApp : public ::testing::Test {
 public:
  PickerApp() {
    text_testing::ensureGuiApplication();
    tester = std::make_unique<WidgetTester>(WidgetTesterOptions{.fonts = text_testing::testFontRegistry()});
  }

  // The home page under the texts of `language` (no texts: the pickers' own are the caller's).
  void show(const std::string& language = "en") {
    auto texts = std::make_shared<const l10n::Localizations>(l10n::Localizations::empty(l10n::Locale(language)));
    tester->pumpWidget(Localizations::create(
        {.localizations = texts,
         .child = Theme::create({.data = ThemeData::fromSeed(Color(0xFF3DDC84)),
                                 .child = Navigator::create({.routes = {{"/", [](BuildContext&) {
                                                               return SizedBox::create({.key = key("home")});
                                                             }}}})})}));
  }
  BuildContext& home() { return tester->element(find::byKey(key("home"))); }

  void tap(const std::string& k) {
    tester->tap(find::byKey(key(k)));
    tester->pumpAndSettle();
  }
  void press(LogicalKey k) {
    tester->sendKeyEvent(k);
    tester->pumpAndSettle();
  }
  // Types the characters one key at a time.
  void type(const std::string& digits) {
    for (char c : digits) press(LogicalKey::character(static_cast<char32_t>(c)));
  }
  const SemanticsProps& semanticsOf(const std::string& k) { return tester->widget<Semantics>(find::byKey(key(k))).props; }
  bool shows(const std::string& k) { return find::byKey(key(k)).count() > 0; }

  std::unique_ptr<WidgetTester> tester;
};

}  // namespace korvel::toolkit::ui::picker_testing
