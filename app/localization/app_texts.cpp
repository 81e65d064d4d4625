/*
 * Sends appText calls through one process-wide lookup; while it is empty, a key is returned as its
 * own text.
 */
#include "app/localization/app_texts.h"

#include <utility>

namespace korvel::app {

namespace {

AppTextsLookup& lookupSlot() {
  static AppTextsLookup lookup;
  return lookup;
}

}  // namespace

void setAppTexts(AppTextsLookup lookup) { lookupSlot() = std::move(lookup); }

bool appTextsSet() { return static_cast<bool>(lookupSlot()); }

std::string appText(std::string_view key) {
  const AppTextsLookup& lookup = lookupSlot();
  return lookup ? lookup(key) : std::string(key);
}

// The hook stores nothing itself: assigning to it replaces the shared lookup.
AppTextsHook& AppTextsHook::operator=(AppTextsLookup lookup) {
  setAppTexts(std::move(lookup));
  return *this;
}

}  // namespace korvel::app
