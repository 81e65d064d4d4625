#pragma once

// The app's texts in the user's language, for code below the screens (models, services)
// that has no build context to read its localisations from. The app's wiring sets the lookup
// once; while it is unset each key stands for itself.
//
//   setAppTexts([texts](std::string_view key) { return texts()->tr(key); });
//   appText("no_name");  // "No name" in English; "no_name" while unset

#include <functional>
#include <string>
#include <string_view>

namespace korvel::app {

using AppTextsLookup = std::function<std::string(std::string_view key)>;

// Replaces the lookup (an empty one unsets it).
void setAppTexts(AppTextsLookup lookup);
// Whether a lookup is set.
bool appTextsSet();
// `key` in the user's language; the key itself while no lookup is set.
std::string appText(std::string_view key);

// A member of a table of hooks that stands for the app's one lookup: assigning it sets the
// lookup, calling it reads through it; it holds nothing itself, so copying a table copies
// no lookup.
struct AppTextsHook {
  AppTextsHook& operator=(AppTextsLookup lookup);
  explicit operator bool() const { return appTextsSet(); }
  std::string operator()(std::string_view key) const { return appText(key); }
};

}  // namespace korvel::app
