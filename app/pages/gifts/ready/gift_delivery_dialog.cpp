#include "app/pages/gifts/ready/gift_delivery_dialog.h"

#include <any>
#include <memory>
#include <utility>

#include "app/pages/gifts/purchase/gift_purchase_rules.h"
#include "app/widgets/checkout/gifts/gift_controls.h"
#include "app/widgets/korvel_palette.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

struct DeliveryDialogProps {
  ui::KeyRef key;
  std::string email;
  bool copyToMe = false;
};

class DeliveryDialog final : public ui::PropsWidget<DeliveryDialog, ui::StatefulWidget, DeliveryDialogProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};

class DeliveryDialogState final : public ui::State<DeliveryDialog> {
 public:
  void initState() override {
    _email->setText(widget().props.email);
    _copyToMe = widget().props.copyToMe;
  }
  void dispose() override { _email->dispose(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& t = ui::Localizations::of(context);
    std::weak_ptr<DeliveryDialogState> weak = std::static_pointer_cast<DeliveryDialogState>(shared_from_this());
    ui::WidgetList content = {
        ui::TextField::create({.key = key(kGiftDeliveryDialogEmailKey),
                               .controller = _email,
                               .decoration = {.labelText = t.tr("gift_field_recipient_email"), .errorText = _error},
                               .keyboardType = ui::TextInputType::emailAddress}),
        ui::SizedBox::create({.height = 8}),
        GiftCopyToMeTile::create({.key = key(kGiftDeliveryDialogCopyKey),
                                  .value = _copyToMe,
                                  .onChanged = [weak](bool on) {
                                    if (auto me = weak.lock(); me && me->mounted()) me->setState([&] { me->_copyToMe = on; });
                                  }})};
    return ui::AlertDialog::create(
        {.key = key("gift-delivery-dialog"),
         .title = ui::Text::create({.data = t.tr("gift_delivery_dialog_title")}),
         .content = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                        .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                        .children = std::move(content)}),
         .actions = {ui::TextButton::create({.key = key(kGiftDeliveryDialogCancelKey),
                                             .onPressed = [weak] {
                                               if (auto me = weak.lock(); me && me->mounted()) ui::Navigator::of(me->context()).pop();
                                             },
                                             .child = ui::Text::create({.data = t.tr("cancel")})}),
                     ui::TextButton::create({.key = key(kGiftDeliveryDialogOkKey),
                                             .onPressed = [weak] {
                                               if (auto me = weak.lock(); me && me->mounted()) me->send();
                                             },
                                             .child = ui::Text::create({.data = t.tr("gift_delivery_send")})})}});
  }

 private:
  void send() {
    const std::string email(text::trimUnicodeSpace(_email->text()));
    if (!giftEmailValid(email)) {
      setState([&] { _error = ui::Localizations::of(context()).tr("gift_error_email_invalid"); });
      return;
    }
    ui::Navigator::of(context()).pop(std::any(GiftDeliveryChoice{.email = email, .copyToMe = _copyToMe}));
  }

  std::shared_ptr<ui::TextEditingController> _email = std::make_shared<ui::TextEditingController>();
  bool _copyToMe = false;
  std::optional<std::string> _error;
};

std::shared_ptr<ui::StateBase> DeliveryDialog::createState() const { return std::make_shared<DeliveryDialogState>(); }

}  // namespace

toolkit::async::Future<std::optional<GiftDeliveryChoice>> showGiftDeliveryDialog(ui::BuildContext& context,
                                                                                  std::string email, bool copyToMe) {
  return ui::showDialog(context, {.builder = [email, copyToMe](ui::BuildContext&) -> ui::WidgetPtr {
                          return DeliveryDialog::create({.email = email, .copyToMe = copyToMe});
                        }})
      .then([](const std::any& answer) { return ui::routeResultAs<GiftDeliveryChoice>(answer); });
}

}  // namespace korvel::app
