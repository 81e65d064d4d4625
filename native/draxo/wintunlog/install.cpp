#include "native/draxo/wintunlog/install.h"

#include <mutex>

namespace korvel::core::wintunlog {

std::shared_ptr<Tee> InstallOn(StandardLog& log) {
  auto tee = std::make_shared<Tee>(log.Output());
  log.SetOutput(tee);
  return tee;
}

std::shared_ptr<Tee> Install() {
  static std::once_flag once;
  static std::shared_ptr<Tee>* tee = nullptr;  // never freed, as the log it sits in
  std::call_once(once, [] {
    UseStandardLog();
    tee = new std::shared_ptr<Tee>(InstallOn(*ProcessStandardLog()));
  });
  return *tee;
}

}  // namespace korvel::core::wintunlog
