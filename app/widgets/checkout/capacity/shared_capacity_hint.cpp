/*
 * Turns a pricing's shared capacity into an optional line of warning text and shows it under the
 * offer. The state object asks for the capacity when it is created and when the pricing id
 * changes, keeps the last accepted answer, and lets a pure function choose the text at build time.
 * Answers arrive later, so each is matched against the id the widget holds by then.
 */
#include "app/widgets/checkout/capacity/shared_capacity_hint.h"

#include <utility>

#include "app/services/checkout/slots/plural_label.h"
#include "app/services/sharing/shared_capacity_calls.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

std::optional<std::string> sharedCapacityHintText(const toolkit::l10n::Localizations& texts,
                                                  const std::optional<SharedCapacity>& capacity) {
  if (!capacity || capacity->availableNow >= 1) return std::nullopt;
  // A pricing that can never offer a seat gets its own text, and this comes before the growth
  // check, so it is shown whatever canGrow says.
  if (capacity->maxAvailable < 1) return sharedCapacityPlural(texts, "shared_capacity_hint_max_n", capacity->maxAvailable);
  if (!capacity->canGrow) return std::nullopt;
  // Zero means that no wait was given. With availableNow 0, maxAvailable 5, canGrow true and
  // etaMinutes 0, the text is filled with available "0" and eta "40".
  const std::int64_t eta = capacity->etaMinutes == 0 ? SharedCapacityHint::kDefaultEtaMinutes : capacity->etaMinutes;
  return texts.tr("shared_capacity_hint_partial",
                  {{"available", std::to_string(capacity->availableNow)}, {"eta", std::to_string(eta)}});
}

namespace {

class SharedCapacityHintState final : public ui::State<SharedCapacityHint> {
 public:
  void initState() override { load(); }
  void didUpdateWidget(const SharedCapacityHint& old) override {
    if (old.props.pricingId != widget().props.pricingId) load();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const std::optional<std::string> text = sharedCapacityHintText(ui::Localizations::of(context), _capacity);
    if (!text) return ui::SizedBox::shrink();
    return ui::Padding::create(
        {.padding = ui::EdgeInsets::only({.top = 8}),
         .child = ui::Text::create({.key = ui::ValueKey<std::string>::make(SharedCapacityHint::kHintKey),
                                    .data = *text,
                                    .style = ui::TextStyle{.color = KorvelPalette::caption,
                                                           .fontFamily = std::string(KorvelPalette::kFontFamily),
                                                           .fontSize = 13},
                                    .textAlign = ui::TextAlign::center})});
  }

 private:
  void load() {
    const std::string pricingId = widget().props.pricingId;
    if (pricingId.empty() || pricingId == _loadedFor) return;
    // Recorded before the request starts, so a second call for the same id while the first is
    // still running sends nothing.
    _loadedFor = pricingId;
    // The callback holds a weak pointer, so a pending request does not keep a removed hint's state
    // alive.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    async::Future<std::optional<SharedCapacity>> reading = sharedCapacity({.pricingId = pricingId});
    reading.onComplete([weak, pricingId](const async::Future<std::optional<SharedCapacity>>& done) {
      auto self = std::static_pointer_cast<SharedCapacityHintState>(weak.lock());
      std::optional<SharedCapacity> capacity;
      // A failed read leaves capacity empty, which hides the hint instead of showing an error.
      if (done.hasError()) {
        done.ignore();
      } else {
        capacity = done.value();
      }
      // If the id changes from "a" to "b" while "a" is being read, the answer for "a" is dropped
      // here and cannot replace that of "b".
      if (!self || !self->mounted() || self->widget().props.pricingId != pricingId) return;
      self->setState([&] { self->_capacity = capacity; });
    });
  }

  std::string _loadedFor;
  std::optional<SharedCapacity> _capacity;
};

}  // namespace

std::shared_ptr<ui::StateBase> SharedCapacityHint::createState() const {
  return std::make_shared<SharedCapacityHintState>();
}

}  // namespace korvel::app
