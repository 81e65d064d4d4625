/*
 * Turns a connect link into a server on the user's account. A link arrives from the page's props,
 * the text field or the clipboard and is reduced to a payload; once a host can be read from it, a
 * confirm card offers to add the server. Adding signs the user in first if needed, claims the
 * server, removes the pending link, asks for fresh services and closes the page with true. While
 * that runs, a busy flag blocks a second claim and changes to the link. The claim holds no strong
 * reference to the page while it waits, so it looks the page up again after each wait before
 * touching it.
 */
#include "app/pages/outside_server_import/external_server_import_page.h"

#include <any>
#include <exception>
#include <memory>
#include <utility>

#include "app/pages/outside_server_import/external_server_import_parts.h"
#include "app/pages/sign_in/login_page.h"
#include "app/services/api/my_api.h"
#include "app/services/caches/active_services_cache.h"
#include "app/services/outside_servers/external_server_calls.h"
#include "app/services/outside_servers/external_server_links.h"
#include "app/services/site/site_host_settings.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "lib/log/log.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace parts = external_server_import;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kLogTag = "external_server";

// The connect link form of the product's site, shown while the field is empty.
std::string linkHint() { return "https://" + SiteHostSettings{}.primaryDomain + "/connect#…"; }

// The pending link goes once its server is on the account, unless a newer link replaced it
// while the claim ran.
Task<> clearIfPending(std::string payload) {
  Future<std::optional<std::string>> reading = ExternalServerLinks::instance().pending();
  const std::optional<std::string> pending = co_await reading;
  // An empty store does not equal the payload either, so nothing is cleared then. If link B was
  // stored while A was being claimed, B stays for its own turn.
  if (pending == payload) {
    Future<void> clearing = ExternalServerLinks::instance().clear();
    co_await clearing;
  }
}

// The services list is fetched again so that the new server shows; the claim stands
// whatever the refresh does.
void refreshServices() {
  // Nobody waits for the refresh, so the page can close at once; a failure ends in the debug log.
  ActiveServicesCacheService::instance().requestRefresh().onComplete([](const Future<void>& done) {
    if (std::exception_ptr e = done.error()) {
      log::debug(kLogTag, "services refresh after a claim failed: " + toolkit::async::describe(e));
    }
  });
}

class ExternalServerImportPageState final : public ui::State<ExternalServerImportPage> {
 public:
  using Weak = std::weak_ptr<ExternalServerImportPageState>;

  void initState() override {
    // A payload from the store is read as a link's is: only a valid one shows an address.
    const std::optional<std::string>& given = widget().props.payload;
    // Read once, when the page is created. A payload that fails the check is dropped without a
    // message, and the page opens with the empty link field instead.
    if (given && ExternalServerLinks::readPayload(*given)) _payload = given;
    _manualEntry = !_payload;
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::optional<std::string> host = _payload ? ExternalServerLinks::host(*_payload) : std::nullopt;
    // The widgets keep these callbacks, so they hold the state weakly; a strong pointer would let
    // a callback keep a closed page alive.
    Weak weak = self();

    ui::WidgetList children;
    if (host) {
      children.push_back(parts::confirmCard(
          texts, {.host = *host,
                  .busy = _busy,
                  .showChangeLink = !_manualEntry,
                  // A failure the claim does not handle goes to the unhandled-error handler.
                  .onAdd = [weak] { (void)ExternalServerImportPageState::_connect(weak); },
                  .onChangeLink = action(&ExternalServerImportPageState::startManualEntry)}));
    }
    if (_manualEntry) {
      if (host) children.push_back(ui::SizedBox::create({.height = 20}));
      parts::LinkCardParts link{.controller = _linkCtrl, .hint = linkHint(), .error = _error, .dimmedAdd = !host};
      // During a claim the field gets no handlers, so the shown server and error cannot change
      // under it.
      if (!_busy) {
        link.onChanged = [weak](const std::string& text) {
          if (auto me = weak.lock(); me && me->mounted()) me->_read(text);
        };
        link.onPaste = action(&ExternalServerImportPageState::_pasteFromClipboard);
      }
      // Without the link field there is no place for its error line, so a failed claim of a link
      // the page was opened with gets a box of its own under the card.
      children.push_back(parts::linkCard(texts, std::move(link)));
    } else if (_error) {
      children.push_back(ui::SizedBox::create({.height = 16}));
      children.push_back(ui::Center::create({.child = parts::errorBox(*_error)}));
    }

    ui::WidgetPtr content = ui::Align::create(
        {.alignment = ui::Alignment::topCenter,
         .child = ui::ConstrainedBox::create(
             {.constraints = ui::BoxConstraints{.maxWidth = ExternalServerImportPage::kMaxContentWidth},
              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(children)})})});
    return PrimaryBackground::create(
        {.child = ui::GestureDetector::create(
             {.onTap = [weak] {
                // A tap beside the controls takes the focus from the link field.
                if (auto me = weak.lock(); me && me->mounted()) ui::FocusScope::of(me->context()).unfocus();
              },
              .behavior = ui::HitTestBehavior::translucent,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create(
                                    {.title = AppBarTitleText::create({.text = texts.tr("external_server_title")})}),
                                ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                          {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                                           .child = std::move(content)})})}})})});
  }

  // The text of the link field: its payload, or the refusal of a text that is no link.
  void _read(const std::string& value) {
    // A view into the caller's text, not a copy, so it may be used only while this call runs.
    const std::string_view trimmed = text::trimUnicodeSpace(value);
    setState([&] {
      // An empty field is not a wrong link: the server and the message both go, and the page is
      // back at its start.
      if (trimmed.empty()) {
        _payload.reset();
        _error.reset();
        return;
      }
      // A text that is no link leaves no payload, so the card of an earlier link disappears
      // together with its add button.
      _payload = ExternalServerLinks::payloadFromText(trimmed);
      if (_payload) {
        _error.reset();
      } else {
        _error = ui::Localizations::of(context()).tr("external_server_invalid");
      }
    });
  }

  // The clipboard's text into the field, read as typed; an empty clipboard changes nothing.
  // A text far longer than any link is refused without filling the field with it.
  void _pasteFromClipboard() {
    // build() already leaves the handler out while busy, but one handed out by an earlier frame
    // could still fire.
    if (_busy) return;
    const std::optional<std::string> clip = ui::clipboardOf(ui::WidgetsBinding::of(context())).text();
    if (!clip) return;
    const std::string_view trimmed = text::trimUnicodeSpace(*clip);
    if (trimmed.empty()) return;
    if (trimmed.size() > kMaxPastedBytes) {
      setState([&] {
        // The earlier server is dropped as well, so the refusal is not shown beside a card for
        // another link.
        _payload.reset();
        _error = ui::Localizations::of(context()).tr("external_server_invalid");
      });
      return;
    }
    _linkCtrl->setText(std::string(trimmed));
    // Called directly, so the payload and the error follow the pasted text without relying on the
    // field to report the change.
    _read(std::string(trimmed));
  }

  // The claim of the shown server, run by the add button only.
  static Task<> _connect(Weak weak) {
    // Being static, the coroutine has no hidden pointer to the page: its frame holds the weak
    // reference, and a strong one just for the stretches between waits.
    std::shared_ptr<ExternalServerImportPageState> me = weak.lock();
    // Setting the busy flag below makes a second tap return here, so one page runs one claim at a
    // time.
    if (!me || !me->mounted() || me->_busy || !me->_payload) co_return;
    // Copied, because the claim and the later clearing must use the same link even if the page is
    // gone by then.
    const std::string payload = *me->_payload;
    me->setState([&] {
      me->_busy = true;
      me->_error.reset();
    });
    // Let go before the first wait; a strong reference kept across it would hold the closed page
    // in memory until the claim ends.
    me.reset();
    try {
      if (!MyAPI::hasAccessToken()) {
        // Declared outside the if so that the strong reference to the page ends with that block,
        // before the wait for the sign-in begins.
        Future<std::optional<bool>> signingIn;
        if (auto page = weak.lock(); page && page->mounted()) {
          signingIn = MyNavigator::pushToRight<bool>(page->context(), LoginPage::kRouteName, LoginPage::create({}));
        } else {
          co_return;
        }
        const std::optional<bool> signedIn = co_await signingIn;
        me = weak.lock();
        if (!me || !me->mounted()) co_return;
        // Both false and an empty result count as not signed in. The payload is kept, so the user
        // can press add again.
        if (signedIn != true) {
          // Cancelled: no message.
          me->setState([&] { me->_busy = false; });
          co_return;
        }
        me.reset();
      }

      Task<DataOrFailure<ActiveServicePtr>> claiming = claimExternalServer(payload);
      const DataOrFailure<ActiveServicePtr> claimed = co_await claiming;
      me = weak.lock();
      if (!me || !me->mounted()) co_return;
      if (!claimed.isSuccess()) {
        // The reason given with the failure comes first; the general text stands in when there is
        // none.
        std::string message = claimed.message().value_or(MyAPI::tr("external_server_unavailable"));
        me->setState([&] {
          me->_error = std::move(message);
          me->_busy = false;
        });
        co_return;
      }
      me.reset();

      Task<> clearing = clearIfPending(payload);
      // Waited for before the page closes, so the claimed link is already out of the store when
      // the caller gets its result.
      co_await clearing;
      refreshServices();
      me = weak.lock();
      if (!me || !me->mounted()) co_return;
      me->close();
      // The page may still be mounted after close(), and the flag is then cleared; setState is
      // left out once it is not.
      if (me->mounted()) me->setState([&] { me->_busy = false; });
    } catch (...) {
      // Makes the page usable again before the error travels on. The page is looked up anew
      // because the local pointer may have been released when the exception came.
      if (auto page = weak.lock(); page && page->mounted()) page->setState([&] { page->_busy = false; });
      throw;
    }
  }

 private:
  // The longest clipboard text the paste button puts into the field: a connect link is far
  // shorter (ExternalServerLinks::kMaxLinkUnits).
  static constexpr std::size_t kMaxPastedBytes = 4 * ExternalServerLinks::kMaxLinkUnits;

  std::shared_ptr<ExternalServerImportPageState> self() {
    // Works only once a shared_ptr owns the state, so it must not be called from the constructor;
    // createState() provides that owner.
    return std::static_pointer_cast<ExternalServerImportPageState>(shared_from_this());
  }

  // Wraps a member function as a callback that does nothing once the page has gone or left the
  // tree.
  std::function<void()> action(void (ExternalServerImportPageState::*member)()) {
    Weak weak = self();
    return [weak, member] {
      if (auto me = weak.lock(); me && me->mounted()) ((*me).*member)();
    };
  }

  void startManualEntry() {
    if (_busy) return;
    // The payload is kept: the card of the current server stays above the field until another text
    // is read.
    setState([&] { _manualEntry = true; });
  }

  // Closes the page with true: its own route, whatever lies on top of it.
  void close() {
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    // pop() closes whatever route is on top, so it is used only when that is this page or the page
    // has no modal route. With another route above, this one is taken out from below, and a route
    // without a navigator is left alone.
    if (route == nullptr || route->isCurrent()) {
      ui::Navigator::of(context()).pop(std::any(true));
    } else if (route->navigator() != nullptr) {
      route->navigator()->removeRoute(route->shared_from_this());
    }
  }

  // Lives as long as the state, so the typed text survives the rebuilds that create a new link
  // card.
  std::shared_ptr<ui::TextEditingController> _linkCtrl = std::make_shared<ui::TextEditingController>();
  // Set only from text or props that were read as a connect link; empty means there is nothing to
  // add.
  std::optional<std::string> _payload;
  std::optional<std::string> _error;
  // True from the start of a claim until it fails, is cancelled or has closed the page.
  bool _busy = false;
  bool _manualEntry = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> ExternalServerImportPage::createState() const {
  return std::make_shared<ExternalServerImportPageState>();
}

}  // namespace korvel::app
