/*
 * Gives the page's asynchronous work its ways back to the state: self() keeps it alive, while
 * mountedPage and the test closures hold it weakly and look again at each call. Both closures
 * build on _consumerCurrent, and rebuild still applies a change after unmounting but draws
 * nothing.
 */
#include "app/pages/service_history/state/service_history_state.h"

#include "app/services/api/my_api.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ServiceHistoryState::ServiceHistoryState() = default;

ServiceHistoryState::~ServiceHistoryState() = default;

std::shared_ptr<ServiceHistoryState> ServiceHistoryState::self() {
  return std::static_pointer_cast<ServiceHistoryState>(shared_from_this());
}

std::shared_ptr<ServiceHistoryState> ServiceHistoryState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  return std::static_pointer_cast<ServiceHistoryState>(state);
}

bool ServiceHistoryState::_consumerCurrent() const {
  // mounted() comes first, so props() is not read from an unmounted state, and the scope is tested
  // for presence before it is dereferenced.
  if (!mounted() || !_consumerAccount || !_consumerAccount->isCurrentNativeSession()) return false;
  const CurrencyTest& opener = props().isCurrent;
  return !opener || opener();
}

CurrencyTest ServiceHistoryState::consumerTest() {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak] {
    std::shared_ptr<ServiceHistoryState> page = mountedPage(weak);
    return page != nullptr && page->_consumerCurrent();
  };
}

CurrencyTest ServiceHistoryState::contentTest(HistoryToken content) {
  const std::weak_ptr<ui::StateBase> weak = weak_from_this();
  return [weak, content] {
    std::shared_ptr<ServiceHistoryState> page = mountedPage(weak);
    return page != nullptr && page->_consumerCurrent() && page->_contentToken == content;
  };
}

void ServiceHistoryState::rebuild(const std::function<void()>& change) {
  if (mounted()) {
    setState(change);
  } else if (change) {
    change();
  }
}

std::string ServiceHistoryState::text(const std::string& key, const toolkit::l10n::Args& args) const {
  // An unmounted state has no context to look the language up in, so the text comes from
  // MyAPI::tr.
  if (!mounted()) return toolkit::l10n::formatMessage(MyAPI::tr(key), args);
  return ui::Localizations::of(context()).tr(key, args);
}

const HistoryItems* ServiceHistoryState::items() const {
  // Null covers no answer yet, a failure and a success without data; an empty list is not null.
  // The pointer leads into _history, so it must not be kept across a new answer.
  if (!_history || !_history->isSuccess() || !_history->data()) return nullptr;
  return &*_history->data();
}

}  // namespace korvel::app
