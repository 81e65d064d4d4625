/*
 * Waits for the shared preferences and folds a failed load, an absent or non-text value and an
 * empty text into one answer: none.
 */
#include "app/services/preferences/stored_text.h"

#include <memory>

#include "app/services/preferences/preferences.h"

namespace korvel::app {

toolkit::async::Task<std::optional<std::string>> storedText(std::string key) {
  std::shared_ptr<Preferences> prefs;
  try {
    prefs = co_await Preferences::getInstance();
  } catch (...) {
    co_return std::nullopt;
  }
  std::optional<std::string> text = prefs->getString(key);
  if (text && text->empty()) text.reset();
  co_return text;
}

}  // namespace korvel::app
