// The command-line control switch: the control socket is made or removed at once, and the
// choice is stored only once the control server follows it, so that the next start of the
// program serves the socket exactly when the switch shows on.

#include "app/pages/settings_page/state/settings_page_state.h"
#include "app/services/control/cli_control_server.h"
#include "app/services/control/cli_control_settings.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app::detail {

using toolkit::async::Future;
using toolkit::async::Task;

Task<> SettingsPageState::_onWindowsCliControlChanged(Self self, bool value) {
  const std::optional<bool> previous = self->_cliControlEnabled;
  Future<bool> applying = CliControlServer::instance().applySetting(value);
  const bool applied = co_await applying;
  if (!applied) {
    if (!self->mounted()) co_return;
    self->setState([&] {
      self->_cliControlEnabled = previous;
      self->_errorText = self->_text("cli_control_failed");
    });
    co_return;
  }
  Future<bool> storing = CliControlSettings::setEnabled(value);
  const bool stored = co_await storing;
  if (stored) {
    if (!self->mounted()) co_return;
    AppActionEvents::setting("cli_control", value);
    self->setState([&] {
      self->_cliControlEnabled = value;
      self->_errorText.reset();
    });
    co_return;
  }
  // Not stored: the server goes back to what the stored preference still says.
  Future<bool> restoring = CliControlServer::instance().applySetting(previous.value_or(false));
  co_await restoring;
  if (!self->mounted()) co_return;
  self->setState([&] {
    self->_cliControlEnabled = previous;
    self->_errorText = self->_text("unexpected_error");
  });
}

}  // namespace korvel::app::detail
