/*
 * Keeps the page in one state object whose _busy, _invalid and _message decide what build() draws.
 * Opening the page starts load(); the button runs save(), which checks the text and hands it to
 * store(). Both coroutines finish in a setState that lowers _busy and picks the message. The
 * account scope is captured once, and when it stops being current the field and button go off,
 * save() returns at once and a text that was still loading is dropped.
 */
#include "app/pages/settings/local_dns/local_dns_page.h"

#include <memory>
#include <optional>
#include <string>

#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/draxo/native/windows_local_dns.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/focus/focus.h"
#include "platform/toolkit/ui/widgets/focus/focus_scope_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class LocalDnsPageState final : public ui::State<LocalDnsPage> {
 public:
  void initState() override {
    // The listener holds a weak pointer, so the registration does not keep a closed page alive;
    // lock() then gives null and the change is ignored.
    std::weak_ptr<LocalDnsPageState> weak = self();
    _accountListener = MyAPI::accountRevision().addScopedListener([weak] {
      if (auto page = weak.lock()) page->accountChanged();
    });
    // Failures of the read are caught inside load() and become the page's message, so the task
    // itself can be ignored.
    load(self()).ignore();
  }

  void dispose() override {
    // The listener goes before _rules because accountChanged() dereferences the controller, which
    // is null after the next line.
    _accountListener.reset();
    _rules.reset();
    ui::State<LocalDnsPage>::dispose();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // Asked again at each build, so the rebuild made by accountChanged() is what turns the field
    // and the button off.
    const bool enabled = !_busy && scope().isCurrent();
    ui::WidgetList children = {
        ui::Text::create({.data = texts.tr("local_dns_help"),
                          .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 14}}),
        ui::SizedBox::create({.height = 16}),
        // Domains and addresses read left to right in every language.
        ui::Directionality::create(
            {.textDirection = ui::TextDirection::ltr,
             .child = ui::TextField::create({.key = key("local-dns-rules"),
                                             .controller = _rules,
                                             .decoration = {.labelText = texts.tr("local_dns_rules"),
                                                            .hintText = std::string(LocalDnsPage::kHint),
                                                            .errorText = _invalid ? std::optional<std::string>(
                                                                                        texts.tr("local_dns_invalid"))
                                                                                  : std::nullopt,
                                                            .border = ui::InputBorderKind::outline},
                                             // One rule per line.
                                             .minLines = 5,
                                             .maxLines = 12,
                                             .readOnly = !enabled,
                                             .autocorrect = false,
                                             .enableSuggestions = false,
                                             .onChanged = [this](const std::string&) { clearInvalid(); }})}),
        ui::SizedBox::create({.height = 16}),
        ui::FilledButton::create({.key = key("local-dns-save"),
                                  .onPressed = enabled ? std::function<void()>([this] { save(); }) : nullptr,
                                  .child = ui::Text::create({.data = texts.tr("save")})}),
    };
    // Appears after a failed load, a finished save or the loss of the account; save() takes it
    // away when the next store begins.
    if (_message) {
      children.push_back(ui::SizedBox::create({.height = 12}));
      children.push_back(ui::Text::create({.key = key("local-dns-message"),
                                           .data = texts.tr(*_message),
                                           .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14}}));
    }
    return PrimaryBackground::create(
        {.child = ui::GestureDetector::create(
             {.onTap = [this] { ui::FocusScope::of(this->context()).unfocus(); },
              .behavior = ui::HitTestBehavior::translucent,
              .child = ui::Column::create(
                  {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                   .children = {KorvelAppBar::create(
                                    {.title = AppBarTitleText::create({.text = texts.tr("local_dns_title")})}),
                                ui::Expanded::create({.child = ui::SingleChildScrollView::create(
                                                          {.padding = ui::EdgeInsets::all(24),
                                                           .child = ui::Column::create(
                                                               {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                .children = std::move(children)})})})}})})});
  }

 private:
  std::shared_ptr<LocalDnsPageState> self() {
    // shared_from_this() gives the base type, and the cast holds because the object is this class.
    // It needs a shared_ptr owner, which make_shared in createState() provides, so it cannot be
    // used in a constructor.
    return std::static_pointer_cast<LocalDnsPageState>(shared_from_this());
  }

  // The account the page works for, captured at its first use.
  const AccountRequestScope& scope() {
    // Never captured a second time: after a switch from one account to another the scope still
    // belongs to the first, and the page stays off.
    if (!_scope) _scope = captureAccountRequestScope(MyApiAccountClient::instance());
    return *_scope;
  }

  void accountChanged() {
    // Revisions can change without ending this account's scope; those changes leave the typed text
    // alone.
    if (!mounted() || scope().isCurrent()) return;
    setState([&] {
      _rules->clear();
      _invalid = false;
      _message = "local_dns_error";
    });
  }

  void clearInvalid() {
    // Runs on each edit, so the check spares a rebuild when no error is showing.
    if (_invalid) setState([&] { _invalid = false; });
  }

  // Static with a shared_ptr parameter, which the coroutine frame stores: the state then outlives
  // the await even if the page closes meanwhile. A member coroutine would hold just a raw this.
  static Task<> load(std::shared_ptr<LocalDnsPageState> self) {
    const AccountRequestScope scope = self->scope();
    std::optional<std::string> text;
    try {
      const Future<std::string> loading = WindowsLocalDns::load(scope);
      text = co_await loading;
    } catch (...) {
      text.reset();
    }
    // The page may have closed during the await, and dispose() has then set _rules to null, so
    // setText() below would crash.
    if (!self->mounted()) co_return;
    // Three outcomes: a failed read shows the error and leaves the field empty but usable, a read
    // for the current account fills the field, and a read that outlived its account is dropped
    // because accountChanged() has already cleared the page.
    self->setState([&] {
      if (!text) {
        self->_message = "local_dns_error";
      } else if (scope.isCurrent()) {
        self->_rules->setText(*text);
      }
      self->_busy = false;
    });
  }

  void save() {
    // The button was built earlier, and the account may have gone between that build and the tap.
    if (!scope().isCurrent()) return;
    // parse() is called for its exception alone; its result is discarded and store() gets the text
    // as typed.
    bool valid = true;
    try {
      (void)WindowsLocalDns::parse(_rules->text());
    } catch (const LocalDnsFormatError&) {
      valid = false;
    }
    if (!valid) {
      setState([&] { _invalid = true; });
      return;
    }
    // _busy goes up before store() starts, so the rebuilt button accepts no second save while the
    // first one runs.
    setState([&] {
      _busy = true;
      _message.reset();
    });
    // The text is taken here, right after the check, so a later clear of the field cannot change
    // what is stored.
    store(self(), _rules->text()).ignore();
  }

  static Task<> store(std::shared_ptr<LocalDnsPageState> self, std::string text) {
    bool saved = true;
    try {
      const Future<void> saving = WindowsLocalDns::save(self->scope(), std::move(text));
      co_await saving;
    } catch (...) {
      saved = false;
    }
    // Closing the page does not cancel the save awaited above; it just leaves nobody to report to.
    if (!self->mounted()) co_return;
    self->setState([&] {
      self->_message = saved ? "local_dns_saved" : "local_dns_error";
      self->_busy = false;
    });
  }

  std::optional<AccountRequestScope> _scope;
  std::shared_ptr<ui::TextEditingController> _rules = std::make_shared<ui::TextEditingController>();
  // True from the start because initState() begins a load: an editable field could lose typed text
  // when the loaded rules replace it.
  bool _busy = true;
  bool _invalid = false;
  // The translation key of the line below the button.
  std::optional<std::string> _message;
  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> LocalDnsPage::createState() const { return std::make_shared<LocalDnsPageState>(); }

}  // namespace korvel::app
