/*
 * Provides the basics that the page's flows share: handles to the state, the test whether a result
 * is still wanted, notice stamps, and field changes with a redraw. A flow typically takes a strong
 * or weak handle, waits, checks the page through mountedPage or _consumerCurrent, and then writes
 * its result through rebuild. The two free functions at the end read the page's texts and the
 * checkout account for the views and flows.
 */
#include "app/pages/subscription/state/subscription_page_state.h"

#include "app/services/api/my_api.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> SubscriptionPage::createState() const { return std::make_shared<SubscriptionPageState>(); }

SubscriptionPageState::SubscriptionPageState() = default;

SubscriptionPageState::~SubscriptionPageState() = default;

std::shared_ptr<SubscriptionPageState> SubscriptionPageState::self() {
  // Needs a shared_ptr that already owns the state, as createState provides; calling it from the
  // constructor would throw.
  return std::static_pointer_cast<SubscriptionPageState>(shared_from_this());
}

std::shared_ptr<SubscriptionPageState> SubscriptionPageState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  // The cast is unchecked, so the weak handle must come from a SubscriptionPageState.
  return std::static_pointer_cast<SubscriptionPageState>(state);
}

bool SubscriptionPageState::_consumerCurrent() const {
  // The order matters: an unset scope, as before initState, gives false instead of being
  // dereferenced, and props() is read only when mounted.
  if (!mounted() || !_consumerAccount || !_consumerAccount->isCurrentNativeSession()) return false;
  const CurrencyTest& callerTest = props().isCurrent;
  // An opener that passed no test counts as agreeing.
  return !callerTest || callerTest();
}

CurrencyTest SubscriptionPageState::consumerTest() {
  std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<SubscriptionPageState> page = mountedPage(weak);
    return page != nullptr && page->_consumerCurrent();
  };
}

NoticeStamp SubscriptionPageState::nextNoticeStamp() {
  // Advanced before use, so the first notice gets serial 1 and never equals a default stamp. At
  // revision 7, two notices get (7, 1) and (7, 2).
  _noticeSerial += 1;
  return NoticeStamp{.revision = MyAPI::accountRevision().value(), .serial = _noticeSerial};
}

void SubscriptionPageState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    // The change still runs so that late results and busy flags reach the fields. The check is
    // needed because the default argument is an empty function, and calling one throws.
    change();
  }
}

std::string pageText(const SubscriptionPageState& page, const std::string& key, const toolkit::l10n::Args& args) {
  // Without a mounted page there is no context to look the language up in.
  if (!page.mounted()) return toolkit::l10n::formatMessage(MyAPI::tr(key), args);
  return ui::Localizations::of(page.context()).tr(key, args);
}

const AccountInfo* checkoutInfo(const SubscriptionPageState& page) {
  if (!page._checkoutAccountInfo || !page._checkoutAccountInfo->isSuccess()) return nullptr;
  const std::optional<AccountInfo>& data = page._checkoutAccountInfo->data();
  // Null also when the read succeeded without data. The pointer reaches into _checkoutAccountInfo,
  // so do not keep it across a wait, where a new answer may replace that value.
  return data ? &*data : nullptr;
}

}  // namespace korvel::app
