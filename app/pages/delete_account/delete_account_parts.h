#pragma once

// The delete-account page's small parts: its texts, keys, the billing cards.

#include <functional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

// A store's subscription page a billing card links to.
struct DeletionLink {
  std::string key;
  std::string url;
};

// The identifying key of a control or text: its translation key.
toolkit::ui::KeyRef deletionKey(const std::string& name);

toolkit::ui::WidgetPtr deletionText(std::string data, toolkit::ui::Color color, double size,
                                    toolkit::ui::FontWeight weight = toolkit::ui::FontWeight::w400,
                                    toolkit::ui::KeyRef key = nullptr);

struct BillingCardParts {
  std::string key;
  std::string text;
  // None: a card without a link control.
  std::string linkKey;
  std::string linkLabel;
  std::function<void()> onLink;
};

// One billed subscription (or the incomplete-billing notice) on a bordered card.
toolkit::ui::WidgetPtr billingCard(BillingCardParts parts);

}  // namespace korvel::app
