#include "app/localization/app_locale.h"

#include <exception>
#include <vector>

#include "app/localization/app_language.h"

namespace korvel::app {

namespace {

std::string& current() {
  static std::string code = "en";
  return code;
}

std::vector<std::function<void()>>& listeners() {
  static auto* list = new std::vector<std::function<void()>>;  // never freed
  return *list;
}

std::string languageOf(const toolkit::l10n::Locale& locale) {
  for (const AppLanguage& language : AppLanguage::all()) {
    if (language.code == locale.language()) return language.code;
  }
  return "en";
}

}  // namespace

void AppLocale::update(const toolkit::l10n::Locale& locale) {
  std::string code = languageOf(locale);
  if (code == current()) return;
  current() = std::move(code);
  // A copy: a listener may add another.
  const std::vector<std::function<void()>> toCall = listeners();
  for (const auto& listener : toCall) {
    try {
      listener();
    } catch (const std::exception&) {
      // A failing listener does not keep the others from hearing of the change.
    }
  }
}

void AppLocale::addListener(std::function<void()> listener) { listeners().push_back(std::move(listener)); }

std::string AppLocale::code() { return current(); }

}  // namespace korvel::app
