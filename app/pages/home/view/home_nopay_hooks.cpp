// The free test drive's hooks as this page binds them: what the page lends the test drive
// (sign-in, the order list, the service reload, its own services) and how the hooks reach
// the page (mounted, rebuild, the page's texts for the tray lines).

#include "app/pages/home/state/home_page_state.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;

// Each closure holds only a weak reference and asks _mountedPage again at call time, so a call
// that comes after the page has gone gets a neutral answer. A strong reference kept in the page's
// own _nopay would keep the page alive. initState runs this just before _nopay.attach().
void HomePageState::_bindNopayHooks() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  NopayHomeCallbacks callbacks{
      .openSignIn = [weak](bool signUp) {
        if (auto page = _mountedPage(weak)) page->_openAuthPage(signUp).ignore();
      },
      .openOrderList = [weak]() -> Future<void> {
        if (auto page = _mountedPage(weak)) return page->_addNewServer();
        // With no page the caller still gets a finished future, so waiting on it does not hang.
        return toolkit::async::makeReadyFuture();
      },
      .reloadServices = [weak]() -> Future<void> {
        if (auto page = _mountedPage(weak)) return page->_resetRuntimeServicesAndReload();
        return toolkit::async::makeReadyFuture();
      },
      .ownServiceCount = [weak] {
        auto page = _mountedPage(weak);
        return page ? page->_nopayOwnServiceCount() : 0;
      },
      .connectOwn = [weak]() -> Future<bool> {
        if (auto page = _mountedPage(weak)) return page->_nopayConnectOwn();
        // With no page the answer is false, the same as for a connection that was not made.
        return toolkit::async::makeReadyFuture(false);
      },
      .hasFreeService = [weak] {
        auto page = _mountedPage(weak);
        return page && page->_free._hasSavedFreeService;
      },
  };
  _nopay.bind({.callbacks = std::move(callbacks),
               .signedIn = [] { return _signedIn(); },
               .mounted = [weak] { return _mountedPage(weak) != nullptr; },
               .rebuild = [weak] {
                 // The empty change only asks for a redraw; the state being shown has been changed
                 // elsewhere.
                 if (auto page = _mountedPage(weak)) page->update([] {});
               },
               .afterFrame = [weak](std::function<void()> run) {
                 auto page = _mountedPage(weak);
                 // Without a mounted page, run is dropped and never called, so nothing essential
                 // may depend on it.
                 if (!page) return;
                 ui::WidgetsBinding::of(page->context()).addPostFrameCallback(
                     [run = std::move(run)](ui::MonoTime) { run(); });
               },
               .language = [weak]() -> std::string {
                 auto page = _mountedPage(weak);
                 if (!page) return {};
                 std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(page->context());
                 // An empty string stands for both no page and no localizations above it.
                 return texts ? texts->languageCode() : std::string();
               },
               .texts = [weak]() -> std::shared_ptr<const toolkit::l10n::Localizations> {
                 auto page = _mountedPage(weak);
                 return page ? ui::Localizations::maybeOf(page->context()) : nullptr;
               },
               .context = [weak]() -> ui::BuildContext* {
                 auto page = _mountedPage(weak);
                 // The pointer is borrowed: the local page reference ends on return, so use it at
                 // once and do not store it.
                 return page ? &page->context() : nullptr;
               }});
}

int HomePageState::_nopayOwnServiceCount() const {
  int count = 0;
  for (const ActiveServicePtr& service : _servicesList._services) {
    // Null entries are skipped: a list of one null, one free and two other services gives 2.
    if (service && !service->isFree()) ++count;
  }
  return count;
}

}  // namespace korvel::app
