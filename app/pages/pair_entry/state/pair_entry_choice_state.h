#pragma once

// The state of PairEntryChoicePage: the kind chosen, the operation id every free-entry order
// of this page carries, whether a free order runs, and the message under the cards. Work
// that ends after the page closed, the account changed or the opener stopped caring touches
// nothing of it.
//
//   auto& page = tester.state<PairEntryChoiceState>(find::byType<PairEntryChoicePage>());
//   page._canPay();   // the chosen kind is offered, available, and no free order runs

#include <memory>
#include <optional>
#include <string>

#include "app/models/entry_options.h"
#include "app/pages/pair_entry/pair_entry_choice_page.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class PairEntryChoiceState final : public toolkit::ui::State<PairEntryChoicePage> {
 public:
  void initState() override;
  // Defined with the page's view.
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  // The chosen kind: the options' initial kind at first, then only a tap on an available card.
  EntryKind _kind = EntryKind::unknown;
  // "pe-<microseconds>-<random>", made once for the page.
  std::string operationId;
  // A free-entry order runs (after a granted one it stays set until the page closes).
  bool busy = false;
  // The message under the cards.
  std::optional<std::string> error;

  const EntryOptions& options() const { return widget().props.options; }
  // The option of the chosen kind, or none.
  std::optional<EntryOption> _option() const;
  // The chosen option is offered and available, and no free order runs.
  bool _canPay() const;
  // The code of the chosen option's first available region, or none.
  std::optional<std::string> _region() const;
  // Chooses an available kind (clearing the message); an unavailable one changes nothing.
  void choose(EntryKind kind);

  // The page is still shown, its account is still signed in and the opener still cares.
  bool current() const;
  const AccountRequestScope& accountScope() const { return *_scope; }
  CurrencyTest isCurrentTest() const { return widget().props.isCurrent; }
  static std::shared_ptr<PairEntryChoiceState> mountedPage(const std::weak_ptr<toolkit::ui::StateBase>& weak);
  std::shared_ptr<PairEntryChoiceState> self();

 private:
  std::optional<AccountRequestScope> _scope;
};

}  // namespace korvel::app
