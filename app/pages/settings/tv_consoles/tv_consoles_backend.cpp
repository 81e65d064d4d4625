/*
 * Holds the one process-wide set of hooks the consoles page calls through, and lets a scope swap
 * some of them and put the whole set back when it ends.
 */
#include "app/pages/settings/tv_consoles/tv_consoles_backend.h"

#include <utility>

#include "app/pages/settings/tv_consoles/smart_dns.h"

namespace korvel::app {

TvConsolesBackend TvConsolesBackend::standard() {
  TvConsolesBackend backend;
  backend.bind = [] { return bindSmartDns().future(); };
  backend.recordSetting = [](const std::string&, bool) {};
  return backend;
}

TvConsolesBackend& tvConsolesBackend() {
  static TvConsolesBackend backend = TvConsolesBackend::standard();
  return backend;
}

ScopedTvConsolesBackend::ScopedTvConsolesBackend(TvConsolesBackend backend) : _previous(tvConsolesBackend()) {
  TvConsolesBackend& current = tvConsolesBackend();
  // An empty std::function means the caller left that hook unset, so the current one stays.
  if (backend.bind) current.bind = std::move(backend.bind);
  if (backend.recordSetting) current.recordSetting = std::move(backend.recordSetting);
}

ScopedTvConsolesBackend::~ScopedTvConsolesBackend() { tvConsolesBackend() = std::move(_previous); }

}  // namespace korvel::app
