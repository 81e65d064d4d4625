#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/main/root/localization_root.h"
#include "platform/toolkit/l10n/locale_store.h"
#include "platform/toolkit/l10n/translation_loader.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace l10n = toolkit::l10n;
namespace async = toolkit::async;

class TableLoader final : public l10n::TranslationLoader {
 public:
  async::Future<l10n::Translations> load(const l10n::Locale& locale) override {
    return async::makeReadyFuture(l10n::Translations::parse(files.at(locale.language())));
  }
  std::map<std::string, std::string> files{{"en", R"({"retry": "Retry"})"}, {"de", R"({"retry": "Erneut"})"}};
};

TEST(LocalizationRootTest, TheTreeFollowsTheLanguageInUse) {
  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
  TableLoader loader;
  l10n::MemoryLocaleStore store;
  l10n::LocalizationController controller({.supportedLocales = {l10n::Locale("en"), l10n::Locale("de")}}, loader,
                                          store, l10n::Locale("en"));
  controller.initialize().ignore();
  tester.idle();
  tester.pumpWidget(LocalizationRoot::create(
      {.controller = &controller, .child = Builder::create({.builder = [](BuildContext& context) {
         return Text::create({.data = Localizations::of(context).tr("retry")});
       }})}));
  EXPECT_EQ(find::text("Retry").count(), 1u);
  controller.setLocale(l10n::Locale("de")).ignore();
  tester.idle();
  tester.pump();
  EXPECT_EQ(find::text("Erneut").count(), 1u);
}

}  // namespace
}  // namespace korvel::app
