#include "app/services/notifications/push/push_token_source.h"

namespace korvel::app {
namespace {

FirebasePushTokenSource* made = nullptr;

}  // namespace

FirebasePushTokenSource& FirebasePushTokenSource::instance() {
  if (made == nullptr) made = new FirebasePushTokenSource;  // never freed
  return *made;
}

bool FirebasePushTokenSource::created() { return made != nullptr; }

}  // namespace korvel::app
