#include "app/services/notifications/push/push_registrar.h"

#include "app/localization/app_locale.h"
#include "app/services/api/my_api.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/notifications/push/push_token_source.h"

namespace korvel::app {
namespace {

struct RegistrarState {
  std::set<ReminderCategory> serverOwned;
  // The account the server-owned categories were read for.
  std::optional<AccountRequestScope> serverOwnedScope;
  std::optional<std::string> registeredToken;
  std::set<std::string> pendingDeletions;
  bool watching = false;
  int world = 0;
};

RegistrarState& state() {
  static auto* s = new RegistrarState;  // never freed: the revision's listener outlives statics
  return *s;
}

void accountChanged(int world) {
  RegistrarState& s = state();
  if (s.world != world) return;
  s.registeredToken.reset();
  s.serverOwnedScope.reset();
  s.serverOwned.clear();
  s.pendingDeletions.clear();
}

void watchAccount() {
  RegistrarState& s = state();
  if (s.watching) return;
  s.watching = true;
  MyAPI::accountRevision().addListener([world = s.world] { accountChanged(world); });
}

}  // namespace

bool PushRegistrar::supported() {
  (void)FirebasePushTokenSource::instance();
  return false;
}

toolkit::async::Future<void> PushRegistrar::registerIfSignedIn() {
  if (!MyAPI::accessToken) return toolkit::async::makeReadyFuture();
  return registerForPush(currentLang());
}

toolkit::async::Future<void> PushRegistrar::registerForPush(std::string lang) {
  (void)lang;  // the language a token would be registered in; no token exists here
  watchAccount();
  (void)FirebasePushTokenSource::instance();
  return toolkit::async::makeReadyFuture();
}

toolkit::async::Future<void> PushRegistrar::unregister() {
  watchAccount();
  state().registeredToken.reset();
  (void)FirebasePushTokenSource::instance();
  return toolkit::async::makeReadyFuture();
}

std::optional<std::string> PushRegistrar::currentToken() { return std::nullopt; }

std::string PushRegistrar::currentLang() {
  const std::string code = AppLocale::code();
  return code == "ru" || code == "zh" ? code : "en";
}

std::set<ReminderCategory> PushRegistrar::serverOwnedCategories() {
  const RegistrarState& s = state();
  if (!s.serverOwnedScope || !s.serverOwnedScope->isCurrent()) return {};
  return s.serverOwned;
}

bool PushRegistrar::accountWatchInstalled() { return state().watching; }

void PushRegistrar::reset() {
  RegistrarState& s = state();
  const int world = s.world + 1;
  s = RegistrarState{};
  s.world = world;
}

}  // namespace korvel::app
