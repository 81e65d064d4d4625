#pragma once

// EntryOptionCard: one offered kind of paired entry on the choice page: a radio mark, the
// kind's name (with a "recommended" badge), its description, for a personal entry the region
// it stands in, and its price block or, when unavailable, why. An unavailable card is dimmed
// and takes no taps.
//
//   EntryOptionCard::create({.option = option, .selected = chosen, .language = "ru",
//                            .onTap = [=] { page->choose(option.kind); }})

#include <functional>
#include <string>

#include "app/models/entry_option.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct EntryOptionCardProps {
  toolkit::ui::KeyRef key;
  EntryOption option;
  bool selected = false;
  // The language code of the texts (region names).
  std::string language = "en";
  bool storeInstall = false;
  // Empty for an unavailable option.
  std::function<void()> onTap;
};

class EntryOptionCard final
    : public toolkit::ui::PropsWidget<EntryOptionCard, toolkit::ui::StatelessWidget, EntryOptionCardProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// The card's element keys: "pair-entry-<part>-" and the kind's wire name.
std::string pairEntryKindKey(const char* part, EntryKind kind);

}  // namespace korvel::app
