#include "app/services/draxo/native/windows_local_dns.h"

namespace korvel::app {

toolkit::channels::EncodableMap WindowsLocalDns::startOptions(toolkit::channels::EncodableMap options,
                                                              const AccountRequestScope& scope,
                                                              const json::Json& payload) {
  (void)payload;
  scope.requireCurrent();
  return options;  // no local DNS entry is configured in this build
}

}  // namespace korvel::app
