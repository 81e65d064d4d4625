/*
 * Shows a payment link in a read-only field with a button that copies it. The state owns the text
 * controller that feeds the field: it is filled once from the url at start and refilled when a new
 * widget brings another url. Copying reads the url from the current widget and not from the field,
 * so the two must be kept in step. The confirmation appears only after the clipboard has accepted
 * the text.
 */
#include "app/widgets/checkout/page_parts/payment_link_card.h"

#include <utility>

#include "app/widgets/checkout/page_parts/checkout_card.h"
#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef keyOf(const char* name) { return ui::ValueKey<std::string>::make(name); }

class PaymentLinkCardState final : public ui::State<PaymentLinkCard> {
 public:
  // The controller is created here and not in build, so that every rebuild hands the field the
  // same one.
  void initState() override { _link = std::make_shared<ui::TextEditingController>(widget().props.url); }
  void didUpdateWidget(const PaymentLinkCard& old) override {
    // Without this refill the field would keep showing the old link while the copy button already
    // copied the new one. An unchanged url leaves the controller untouched.
    if (old.props.url != widget().props.url) _link->setText(widget().props.url);
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    // The button's callback outlives this call, so it holds the state weakly and does not keep it
    // alive.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // Built ahead of the card so that it can be moved into the left-to-right wrapper below; it
    // must not be used after that move.
    ui::WidgetPtr link = ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 12}),
         .decoration = ui::BoxDecoration{.color = ui::Color(0xFF0B1322),
                                         .border = ui::Border::all({.color = KorvelPalette::dimCaption}),
                                         .borderRadius = ui::BorderRadius::circular(10)},
         .child = ui::TextField::create({.key = keyOf(PaymentLinkCard::kTextKey),
                                         .controller = _link,
                                         .decoration = ui::InputDecoration{.border = ui::InputBorderKind::none,
                                                                           .contentPadding = ui::EdgeInsets::symmetric({.vertical = 8})},
                                         .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                .fontFamily = KorvelPalette::kFontFamily,
                                                                .fontSize = 13},
                                         .readOnly = true})});
    // A key given by the parent replaces the default one, which allows several cards to be told
    // apart.
    return checkoutCard(
        widget().props.key ? widget().props.key : keyOf(PaymentLinkCard::kKey),
        {ui::Text::create({.data = texts.tr("checkout_browser_unavailable"),
                           .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14}}),
         ui::SizedBox::create({.height = 10}),
         // A web address reads left to right in every language.
         ui::Directionality::create({.textDirection = ui::TextDirection::ltr, .child = std::move(link)}),
         ui::SizedBox::create({.height = 10}),
         checkoutCardButton(keyOf(PaymentLinkCard::kCopyKey), texts.tr("copy"),
                            [weak] {
                              // Once the state is gone, lock gives null, the cast keeps it null
                              // and the tap does nothing.
                              if (auto self = std::static_pointer_cast<PaymentLinkCardState>(weak.lock())) self->_copy();
                            },
                            CardButtonLook::outlined)});
  }

 private:
  void _copy() {
    // The state can still be alive after it has left the tree, and the lookups below need its
    // context.
    if (!mounted()) return;
    // A clipboard that refuses the text changes nothing: the link stays there to select.
    if (!ui::clipboardOf(ui::WidgetsBinding::of(context())).trySetText(widget().props.url)) return;
    // Without a message area above the card the text is still copied, just without a confirmation.
    // The result of showing the message is deliberately dropped, as nothing here waits for it.
    if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context())) {
      messenger->showSnackBar({.content = ui::Text::create({.data = ui::Localizations::of(context()).tr("copied_to_clipboard")})})
          .ignore();
    }
  }

  std::shared_ptr<ui::TextEditingController> _link;
};

}  // namespace

std::shared_ptr<ui::StateBase> PaymentLinkCard::createState() const { return std::make_shared<PaymentLinkCardState>(); }

}  // namespace korvel::app
