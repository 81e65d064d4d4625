#include "app/widgets/tv_qr/tv_qr_sign_in.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "app/widgets/tv_qr/qr_sign_in_session.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using ui::WidgetPtr;

// The QR glyph of the icon font (shown before the TV card's title).
const ui::IconData kQrIcon{0xef6b};

ui::TextStyle textStyle(double size, ui::Color color, ui::FontWeight weight = ui::FontWeight::w400) {
  return ui::TextStyle{.color = color, .fontFamily = KorvelPalette::kFontFamily, .fontSize = size, .fontWeight = weight};
}

WidgetPtr gap(double height) { return ui::SizedBox::create({.height = height}); }
WidgetPtr hgap(double width) { return ui::SizedBox::create({.width = width}); }

WidgetPtr text(std::string data, ui::TextStyle style, ui::TextAlign align = ui::TextAlign::start) {
  return ui::Text::create({.data = std::move(data), .style = std::move(style), .textAlign = align});
}

// The QR code on its white square, with a little white margin of its own.
WidgetPtr qrCode(const std::string& url, double size) {
  return ui::Container::create({
      .key = TvQrSignIn::qrCodeKey(),
      .padding = ui::EdgeInsets::all(6),
      .decoration = ui::BoxDecoration{.color = ui::Color(0xFFFFFFFF), .borderRadius = ui::BorderRadius::circular(12)},
      .child = QrCodeView::create({.data = url, .size = size, .semanticLabel = url}),
  });
}

// The family of the user code: its digits are lining and of one width (the app's own family
// has old-style figures of varying width, which read poorly in a code).
constexpr const char* kCodeFontFamily = "Noto Sans";

// The user code, large and spread out so that it reads across a room.
WidgetPtr userCode(const std::string& code, double size) {
  return ui::Text::create({.key = TvQrSignIn::userCodeKey(),
                           .data = code,
                           .style = ui::TextStyle{.color = KorvelPalette::white,
                                                  .fontFamily = kCodeFontFamily,
                                                  .fontFamilyFallback = std::vector<std::string>{KorvelPalette::kFontFamily},
                                                  .fontSize = size,
                                                  .fontWeight = ui::FontWeight::w700,
                                                  .letterSpacing = size / 4}});
}

WidgetPtr smallProgress() {
  return ui::CircularProgressIndicator::create({.color = KorvelPalette::mutedBlue, .strokeWidth = 2, .size = 14});
}

WidgetPtr waitingRow(std::string label) {
  return ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = {
      smallProgress(), hgap(8),
      ui::Flexible::create({.child = text(std::move(label), textStyle(14, KorvelPalette::muted))}),
  }});
}

WidgetPtr step(int number, std::string label) {
  return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::start, .children = {
      ui::Container::create({
          .alignment = ui::Alignment::center,
          .decoration = ui::BoxDecoration{.color = KorvelPalette::accent, .shape = ui::BoxShape::circle},
          .width = 24,
          .height = 24,
          .child = text(std::to_string(number), textStyle(13, KorvelPalette::white, ui::FontWeight::w700)),
      }),
      hgap(10),
      ui::Expanded::create({.child = text(std::move(label), textStyle(15, KorvelPalette::white))}),
  }});
}

class TvQrSignInState final : public ui::State<TvQrSignIn> {
 public:
  void initState() override {
    _newCodeFocus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "tv-qr-new-code"});
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _session = QrSignInSession::create({
        .deviceName = widget().props.deviceName,
        .countdown = widget().props.layout == QrSignInLayout::page,
        .onChanged =
            [weak] {
              if (auto self = std::static_pointer_cast<TvQrSignInState>(weak.lock()); self && self->mounted()) {
                self->sessionChanged();
              }
            },
        .onSignedIn =
            [weak] {
              if (auto self = std::static_pointer_cast<TvQrSignInState>(weak.lock()); self && self->mounted()) {
                if (const auto& done = self->widget().props.onSignedIn) done();
              }
            },
    });
    _session->startCode();
  }

  void didChangeDependencies() override {
    // The screen that shows the view may be popped well before the view is disposed (the
    // exit animation runs on): the attempt is cancelled at the pop.
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    if (route == nullptr || route == _watchedRoute) return;
    _watchedRoute = route;
    std::weak_ptr<QrSignInSession> session = _session;
    route->popped().onComplete([session](const toolkit::async::Future<std::any>&) {
      if (auto s = session.lock()) s->end();
    });
  }

  void dispose() override {
    _session->end();
    _newCodeFocus->dispose();
  }

  WidgetPtr build(ui::BuildContext& context) override {
    const auto& texts = ui::Localizations::of(context);
    const bool tv = widget().props.layout == QrSignInLayout::tv;
    WidgetPtr body = stageBody(context, tv);
    if (!tv) return card(std::move(body));
    return card(ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                    .crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = {
        ui::Row::create({.children = {
            ui::Icon::create({.icon = kQrIcon, .size = 28, .color = KorvelPalette::white}),
            hgap(12),
            ui::Expanded::create({.child = text(texts.tr("tv_qr_title"),
                                                textStyle(22, KorvelPalette::white, ui::FontWeight::w700))}),
        }}),
        gap(8),
        text(texts.tr("tv_qr_subtitle"), textStyle(15, KorvelPalette::muted)),
        gap(20),
        std::move(body),
    }}));
  }

 private:
  void sessionChanged() {
    const QrSignInStage stage = _session->stage();
    const bool buttonShown = stage == QrSignInStage::denied || stage == QrSignInStage::failed;
    // The new-code button takes the focus as it appears (the node takes it once attached).
    if (buttonShown && !_buttonShown) _newCodeFocus->requestFocus();
    _buttonShown = buttonShown;
    setState();
  }

  WidgetPtr card(WidgetPtr child) const {
    return ui::ConstrainedBox::create({
        .constraints = ui::BoxConstraints{.maxWidth = TvQrSignIn::kTvCardMaxWidth},
        .child = ui::Container::create({
            .padding = ui::EdgeInsets::all(24),
            .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                                            .border = ui::Border::all({.color = ui::Color(0x33FFFFFF)}),
                                            .borderRadius = ui::BorderRadius::circular(20)},
            .child = std::move(child),
        }),
    });
  }

  WidgetPtr stageBody(ui::BuildContext& context, bool tv) {
    const auto& texts = ui::Localizations::of(context);
    switch (_session->stage()) {
      case QrSignInStage::loading:
        return ui::Center::create({.heightFactor = 1, .child = ui::Padding::create({
            .padding = ui::EdgeInsets::all(24),
            .child = ui::CircularProgressIndicator::create({.key = TvQrSignIn::loadingKey(),
                                                            .color = KorvelPalette::mutedBlue}),
        })});
      case QrSignInStage::showing:
        return tv ? tvShowing(texts) : pageShowing(texts);
      case QrSignInStage::denied:
        return retry(texts, texts.tr("tv_qr_denied"));
      case QrSignInStage::failed:
        return retry(texts, texts.tr("tv_qr_failed"));
    }
    return ui::SizedBox::create({});
  }

  WidgetPtr tvShowing(const toolkit::l10n::Localizations& texts) const {
    const DeviceLinkStart& link = *_session->link();
    return ui::Row::create({.crossAxisAlignment = ui::CrossAxisAlignment::center, .children = {
        qrCode(link.verifyUrl, TvQrSignIn::kTvQrSize),
        hgap(24),
        ui::Expanded::create({.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                           .children = {
            step(1, texts.tr("tv_qr_step_scan")),
            gap(12),
            step(2, texts.tr("tv_qr_step_confirm")),
            gap(18),
            text(texts.tr("tv_qr_or_code"), textStyle(13, KorvelPalette::muted)),
            gap(6),
            userCode(link.userCode, 30),
            gap(18),
            waitingRow(texts.tr("tv_qr_waiting")),
        }})}),
    }});
  }

  WidgetPtr pageShowing(const toolkit::l10n::Localizations& texts) const {
    const DeviceLinkStart& link = *_session->link();
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min, .children = {
        qrCode(link.verifyUrl, TvQrSignIn::kPageQrSize),
        gap(18),
        userCode(link.userCode, 28),
        gap(12),
        text(texts.tr("login_qr_expires_in", {{"time", formatQrCountdown(_session->secondsLeft())}}),
             textStyle(14, KorvelPalette::muted), ui::TextAlign::center),
        gap(12),
        waitingRow(texts.tr("login_qr_waiting")),
    }});
  }

  WidgetPtr retry(const toolkit::l10n::Localizations& texts, std::string message) const {
    std::weak_ptr<QrSignInSession> session = _session;
    const std::function<void()> newCode = [session] {
      if (auto s = session.lock()) s->startCode();
    };
    const std::string label = texts.tr("tv_qr_new_code");
    return ui::Column::create({.mainAxisSize = ui::MainAxisSize::min, .children = {
        text(std::move(message), textStyle(16, KorvelPalette::white), ui::TextAlign::center),
        gap(18),
        TvFocusable::create({
            .key = TvQrSignIn::newCodeButtonKey(),
            .onTap = newCode,
            .borderRadius = 24,
            .focusNode = _newCodeFocus,
            .semanticLabel = label,
            // The remote presses through the focus; a mouse or a touch through the tap.
            .child = ui::MouseRegion::create({.cursor = ui::MouseCursor::click, .child = ui::GestureDetector::create({
                .onTap = newCode,
                .child = ui::Container::create({
                .padding = ui::EdgeInsets::symmetric({.horizontal = 22, .vertical = 12}),
                .decoration = ui::BoxDecoration{.color = KorvelPalette::accent,
                                                .borderRadius = ui::BorderRadius::circular(24)},
                .child = ui::Row::create({.mainAxisSize = ui::MainAxisSize::min, .children = {
                    ui::Icon::create({.icon = ui::Icons::refresh, .size = 20, .color = KorvelPalette::white}),
                    hgap(8),
                    text(label, textStyle(15, KorvelPalette::white, ui::FontWeight::w700)),
                }}),
            })})}),
        }),
    }});
  }

  std::shared_ptr<QrSignInSession> _session;
  ui::FocusNodePtr _newCodeFocus;
  ui::ModalRoute* _watchedRoute = nullptr;
  bool _buttonShown = false;
};

}  // namespace

ui::KeyRef TvQrSignIn::qrCodeKey() { return ui::ValueKey<std::string>::make("tv-qr-code"); }
ui::KeyRef TvQrSignIn::userCodeKey() { return ui::ValueKey<std::string>::make("tv-qr-user-code"); }
ui::KeyRef TvQrSignIn::newCodeButtonKey() { return ui::ValueKey<std::string>::make("tv-qr-new-code"); }
ui::KeyRef TvQrSignIn::loadingKey() { return ui::ValueKey<std::string>::make("tv-qr-loading"); }

std::shared_ptr<ui::StateBase> TvQrSignIn::createState() const { return std::make_shared<TvQrSignInState>(); }

std::string formatQrCountdown(int secondsLeft) {
  const int total = secondsLeft < 0 ? 0 : secondsLeft;
  const int seconds = total % 60;
  return std::to_string(total / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

}  // namespace korvel::app
