#include "app/localization/app_locale.h"

#include <unicode/locid.h>

#include <optional>
#include <vector>

#include "lib/text/ascii_case.h"

namespace korvel::app {

namespace {

std::optional<std::string>& recorded() {
  static auto* code = new std::optional<std::string>;  // never freed
  return *code;
}

std::vector<std::function<void()>>& listeners() {
  static auto* list = new std::vector<std::function<void()>>;  // never freed
  return *list;
}

std::string systemLanguage() {
  const std::string name = icu::Locale::getDefault().getName();
  return text::asciiLower(std::string_view(name).substr(0, name.find_first_of("_-")));
}

}  // namespace

void AppLocale::update(const toolkit::l10n::Locale& locale) {
  std::string code = text::asciiLower(toolkit::l10n::canonicalLanguageCode(locale.language()));
  if (recorded() == code) return;
  const bool first = !recorded().has_value();
  recorded() = std::move(code);
  if (first) return;
  // A copy taken before the first call: a listener may add another.
  const std::vector<std::function<void()>> toCall = listeners();
  for (const auto& listener : toCall) {
    try {
      listener();
    } catch (...) {
      // A failing listener does not keep the others from hearing of the change.
    }
  }
}

std::string AppLocale::code() { return recorded() ? *recorded() : systemLanguage(); }

void AppLocale::addListener(std::function<void()> listener) { listeners().push_back(std::move(listener)); }

void AppLocale::resetRecordedCode() { recorded().reset(); }

}  // namespace korvel::app
