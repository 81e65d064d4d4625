/*
 * Holds what the user has chosen on the page and decides whether it can be paid. The kind, busy
 * flag and error live here, and the submit code writes the last two through setState, while the
 * option and region are looked up in the page's options at each call.
 */
#include "app/pages/pair_entry/state/pair_entry_choice_state.h"

#include "app/pages/pair_entry/state/entry_operation_id.h"
#include "app/services/api/my_api_account_client.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::shared_ptr<ui::StateBase> PairEntryChoicePage::createState() const { return std::make_shared<PairEntryChoiceState>(); }

void PairEntryChoiceState::initState() {
  _kind = options().initialKind();
  operationId = newEntryOperationId();
  // The scope is fixed here once, so current() later tests this session and not whichever one is
  // signed in by then.
  _scope = widget().props.accountScope ? *widget().props.accountScope
                                       : captureAccountRequestScope(MyApiAccountClient::instance());
}

std::optional<EntryOption> PairEntryChoiceState::_option() const { return options().option(_kind); }

bool PairEntryChoiceState::_canPay() const {
  const std::optional<EntryOption> chosen = _option();
  return chosen && chosen->available && !busy;
}

std::optional<std::string> PairEntryChoiceState::_region() const {
  const std::optional<EntryOption> chosen = _option();
  if (!chosen) return std::nullopt;
  const std::optional<EntryRegion> region = chosen->firstAvailableRegion();
  return region ? std::optional<std::string>(region->region) : std::nullopt;
}

void PairEntryChoiceState::choose(EntryKind kind) {
  const std::optional<EntryOption> offered = options().option(kind);
  if (!offered || !offered->available) return;
  setState([&] {
    _kind = kind;
    error.reset();
  });
}

bool PairEntryChoiceState::current() const {
  // mounted() is tested first, so the widget is not read below once the state is unmounted.
  if (!mounted() || !_scope || !_scope->isCurrentNativeSession()) return false;
  const CurrencyTest& opener = widget().props.isCurrent;
  return !opener || opener();
}

std::shared_ptr<PairEntryChoiceState> PairEntryChoiceState::mountedPage(const std::weak_ptr<ui::StateBase>& weak) {
  std::shared_ptr<ui::StateBase> state = weak.lock();
  if (!state || !state->mounted()) return nullptr;
  // The cast is unchecked, so the weak pointer must come from a PairEntryChoiceState.
  return std::static_pointer_cast<PairEntryChoiceState>(state);
}

// Needs a shared owner, which createState provides through make_shared.
std::shared_ptr<PairEntryChoiceState> PairEntryChoiceState::self() {
  return std::static_pointer_cast<PairEntryChoiceState>(shared_from_this());
}

}  // namespace korvel::app
