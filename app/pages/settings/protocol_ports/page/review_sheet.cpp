#include "app/pages/settings/protocol_ports/page/review_sheet.h"

#include <string>
#include <utility>

#include "app/pages/settings/protocol_ports/views/port_line.h"
#include "app/pages/settings/protocol_ports/views/port_notice.h"
#include "app/pages/settings/protocol_ports/views/port_pill.h"
#include "app/pages/settings/protocol_ports/views/port_primary_button.h"
#include "app/pages/settings/protocol_ports/views/protocol_badge.h"
#include "app/services/port_plans/texts/failure_texts.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/protocol_ports/style/port_text_style.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

class ReviewSheetState final : public ui::State<ReviewSheet> {
 public:
  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::vector<PortChange>& changes = widget().props.changes;
    ui::WidgetList lines;
    for (std::size_t i = 0; i < changes.size(); ++i) {
      if (i > 0) lines.push_back(ui::Container::create({.color = ui::Color{0x14FFFFFF}, .height = 1}));
      lines.push_back(changeLine(context, changes[i], i));
    }
    ui::WidgetList rows{
        ui::Center::create(
            {.child = ui::Container::create({.decoration = ui::BoxDecoration{.color = ui::Color{0x40FFFFFF},
                                                                             .borderRadius = ui::BorderRadiusGeometry(
                                                                                 ui::BorderRadius::circular(2))},
                                             .width = 40,
                                             .height = 4})}),
        ui::SizedBox::create({.height = 16}),
        ui::Text::create({.data = texts.tr("ports_review_title"), .style = portTextStyle(19, ui::FontWeight::w700)}),
        ui::SizedBox::create({.height = 16}),
        ui::Container::create(
            {.decoration = ui::BoxDecoration{.color = ui::Color{0x0FFFFFFF},
                                             .border = ui::Border::all(
                                                 ui::BorderSide{.color = ui::Color{0x1AFFFFFF}, .width = 1}),
                                             .borderRadius = ui::BorderRadiusGeometry(ui::BorderRadius::circular(16))},
             .child = ui::Column::create(
                 {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(lines)})}),
    };
    if (_failure) {
      rows.push_back(ui::SizedBox::create({.height = 14}));
      rows.push_back(errorNotice(*_failure, texts));
    }
    rows.push_back(ui::SizedBox::create({.height = 16}));
    rows.push_back(PortLine::create({.icon = AppIcons::sync, .text = texts.tr("ports_review_reconnect")}));
    rows.push_back(ui::SizedBox::create({.height = 8}));
    rows.push_back(PortLine::create({.icon = AppIcons::download, .text = texts.tr("ports_review_files")}));
    rows.push_back(ui::SizedBox::create({.height = 20}));
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    rows.push_back(PortPrimaryButton::create(
        {.key = key(ReviewSheet::kApplyKey),
         .label = texts.tr("ports_review_apply", {{"n", std::to_string(changes.size())}}),
         .onPressed = _busy ? std::function<void()>() : [weak] {
           if (auto self = mounted(weak)) apply(self).ignore();
         },
         .busy = _busy}));
    rows.push_back(ui::SizedBox::create({.height = 8}));
    const ui::Color dim{0xCCFFFFFF};
    ui::WidgetPtr cancel = ui::TextButton::create(
        {.onPressed = _busy ? std::function<void()>()
                            : [weak] {
                                if (auto self = mounted(weak)) ui::Navigator::of(self->context()).pop();
                              },
         .style = {.foregroundColor = dim},
         .child = ui::Text::create(
             {.data = texts.tr("ports_cancel"), .style = portTextStyle(14, ui::FontWeight::w600, dim)})});
    rows.push_back(ui::Center::create(
        {.child = TvFocusRing::create({.key = key(ReviewSheet::kCancelKey), .borderRadius = 14, .child = cancel})}));
    return ui::Container::create(
        {.key = widget().props.key ? ui::KeyRef() : key(ReviewSheet::kKey),
         .color = ui::Color{0xFF101A2E},
         .child = ui::SingleChildScrollView::create(
             {.padding = ui::EdgeInsets::fromLTRB(20, 12, 20, 24),
              .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                           .children = std::move(rows)})})});
  }

 private:
  using Self = std::shared_ptr<ReviewSheetState>;
  static Self mounted(const std::weak_ptr<ui::StateBase>& weak) {
    auto self = std::static_pointer_cast<ReviewSheetState>(weak.lock());
    return self && self->ui::StateBase::mounted() ? self : nullptr;
  }

  ui::WidgetPtr changeLine(ui::BuildContext& context, const PortChange& change, std::size_t index) const {
    const bool rtl = ui::Directionality::maybeOf(context) == ui::TextDirection::rtl;
    ui::WidgetList parts{
        ProtocolBadge::create({.kind = change.kind, .size = 28}), ui::SizedBox::create({.width = 10}),
        ui::Expanded::create({.child = ui::Text::create({.data = std::string(displayName(change.kind)),
                                                         .style = portTextStyle(14, ui::FontWeight::w600),
                                                         .maxLines = 1,
                                                         .overflow = ui::TextOverflow::ellipsis})})};
    if (!change.before) {
      parts.push_back(
          ui::Icon::create({.icon = AppIcons::addCircleOutline, .size = 18, .color = ui::Color{0xFF4CD787}}));
    } else {
      ui::TextStyle struck = portTextStyle(13, ui::FontWeight::w500, ui::Color{0x99FFFFFF});
      struck.decoration = ui::TextDecoration::lineThrough;
      parts.push_back(ui::Text::create({.data = change.before->portLabel(), .style = struck, .maxLines = 1}));
      parts.push_back(ui::SizedBox::create({.width = 6}));
      parts.push_back(change.after
                          ? ui::Icon::create({.icon = rtl ? ui::Icons::arrowBack : AppIcons::arrowForward,
                                              .size = 16,
                                              .color = ui::Color{0xB3FFFFFF}})
                          : ui::Icon::create({.icon = AppIcons::remove, .size = 18, .color = ui::Color{0xFFFF7A7A}}));
    }
    if (change.after) {
      parts.push_back(ui::SizedBox::create({.width = 6}));
      parts.push_back(PortPill::create({.slot = *change.after, .highlight = true}));
    }
    return ui::Container::create(
        {.key = key("review-change-" + std::to_string(index)),
         .padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 12})),
         .child = ui::Row::create({.children = std::move(parts)})});
  }

  ui::WidgetPtr errorNotice(const DataOrFailure<ProtocolPortsState>& failure,
                            const toolkit::l10n::Localizations& texts) const {
    const ProtocolPortsFailureText shown = protocolPortsFailureText(failure, texts);
    return PortNotice::create({.key = key(ReviewSheet::kErrorKey),
                               .icon = shown.busy ? AppIcons::hourglassTop : AppIcons::block,
                               .tone = shown.busy ? PortTone::warning : PortTone::error,
                               .title = shown.title,
                               .body = shown.body});
  }

  static async::Task<> apply(Self self) {
    if (self->_busy) co_return;
    self->setState([&] {
      self->_busy = true;
      self->_failure.reset();
    });
    async::Task<DataOrFailure<ProtocolPortsState>> saving = self->widget().props.onApply();
    const DataOrFailure<ProtocolPortsState> result = co_await saving;
    if (!self->ui::StateBase::mounted()) co_return;
    if (result.isSuccess() && result.data()) {
      ui::Navigator::of(self->context()).pop(std::any(*result.data()));
      co_return;
    }
    // A success without data is no usable answer: it is shown as the failure it is.
    const DataOrFailure<ProtocolPortsState> shown =
        result.isSuccess()
            ? DataOrFailure<ProtocolPortsState>::expected(ui::Localizations::of(self->context()).tr("unexpected_error"))
            : result;
    self->setState([&] {
      self->_busy = false;
      self->_failure = shown;
    });
  }

  bool _busy = false;
  std::optional<DataOrFailure<ProtocolPortsState>> _failure;
};

}  // namespace

std::shared_ptr<ui::StateBase> ReviewSheet::createState() const { return std::make_shared<ReviewSheetState>(); }

}  // namespace korvel::app
