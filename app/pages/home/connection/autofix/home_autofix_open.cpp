// Opening the trouble-shooter from the home page: from its card ("card"), from the
// tunnel-health message ("snackbar") or from the connection check ("connection_check"). The
// tunnel-health message goes first; the trouble-shooter opens only for a service the app
// manages itself (not a guest's, a company's or an outside server), and each opening is
// recorded as "autofix_opened" with its entry. The page gets a controller of its own for the
// service and is shown as "Autofix Page" until it closes.

#include <memory>
#include <string>

#include "app/features/assistant/zel_controller.h"
#include "app/features/autofix/autofix_events.h"
#include "app/features/autofix/page/autofix_page.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Task<void> HomePageState::_openAutofix(std::string entry) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!mounted() || _health._autofixPageShown) co_return;
  _clearTunnelHealthSnackBar();
  const ActiveServicePtr service = _selectedService;
  if (!_autofixOffered(service)) co_return;
  AutofixEvents::send("autofix_opened", {{"entry", entry}}, service->id());
  // The place the trouble-shooter's page names, in the interface's language.
  const std::string location = _autofixLocationLabel(*service, _uiLanguage());
  const AutofixControllerPtr controller = _createOwnedAutofixController(service);
  if (!controller) co_return;

  const std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  const toolkit::ui::WidgetPtr page = AutofixPage::create({
      .controller = controller,
      .locationLabel = location,
      .askAssistant = [](std::string draft) { ZelController::instance().openWithDraft(std::move(draft)); },
      .openConnectionCheck =
          [weak] {
            const std::shared_ptr<toolkit::ui::StateBase> keep = weak.lock();
            auto* home = static_cast<HomePageState*>(keep.get());
            if (home != nullptr && home->mounted()) home->_openConnectionCheck().ignore();
          },
  });
  _health._autofixPageShown = true;
  const async::Future<std::any> closed = MyNavigator::pushToRight(context(), AutofixPage::kRouteName, page);
  co_await closed;
  _health._autofixPageShown = false;
}

}  // namespace korvel::app
