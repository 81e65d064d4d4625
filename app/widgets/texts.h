#pragma once

// The app's texts, in "Raleway".
//
//   BodySimpleText::create({.text = tr("no_service_data"), .color = KorvelPalette::dimCaption})
//   BodySimpleText::create({.text = error, .color = Colors::redAccent, .noticeOrigin = origin})  // reported once seen
//   BodyTitleText::create({.text = tr("welcome"), .fontSize = 24})
//   AppBarTitleText::create({.text = tr("settings")})
//   ServiceIpv6Text::create({.prefix = "IPv6:", .address = service.ipv6, .sideInset = 16})
//
// BodySimpleText reports itself as a shown error notice (NoticeImpression, presentation
// "inline", severity "error") only when it has a notice origin and either a notice reason
// is given or its colour is one of the toolkit's red or red-accent palette colours. The
// reason is the given one, else "visible_error_text"; the notice's identity is the text
// with the origin's account revision and owner; it is reported only while the origin is
// current and the relevance test (when given) does not answer false.

#include <functional>
#include <optional>
#include <string>

#include "app/services/notifications/scope/notice_origin.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/ui/painting/text/text_align.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct BodySimpleTextProps {
  toolkit::ui::KeyRef key;
  std::string text;
  toolkit::ui::Color color = KorvelPalette::white;
  double fontSize = 14;
  toolkit::ui::TextAlign textAlign = toolkit::ui::TextAlign::center;
  std::optional<std::string> noticeReason;
  std::optional<NoticeOrigin> noticeOrigin;
  // Answers whether the notice still matters; none counts as true.
  std::function<std::optional<bool>()> relevanceTest;
  std::optional<int> maxLines;
};

class BodySimpleText final
    : public toolkit::ui::PropsWidget<BodySimpleText, toolkit::ui::StatelessWidget, BodySimpleTextProps> {
 public:
  static constexpr const char* kDefaultNoticeReason = "visible_error_text";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // Whether this text reports itself as a shown notice (see above).
  bool reportsNotice() const;
  // The toolkit's red and red-accent palette colours, which the app's error texts use.
  static bool isErrorRed(toolkit::ui::Color color);
};

struct BodyTitleTextProps {
  toolkit::ui::KeyRef key;
  std::string text;
  double fontSize = 22;
  toolkit::ui::TextAlign textAlign = toolkit::ui::TextAlign::center;
};

// White text, centred in its space.
class BodyTitleText final
    : public toolkit::ui::PropsWidget<BodyTitleText, toolkit::ui::StatelessWidget, BodyTitleTextProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct AppBarTitleTextProps {
  toolkit::ui::KeyRef key;
  std::string text;
};

// The white 14-unit centred title of every top bar.
class AppBarTitleText final
    : public toolkit::ui::PropsWidget<AppBarTitleText, toolkit::ui::StatelessWidget, AppBarTitleTextProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ServiceIpv6TextProps {
  toolkit::ui::KeyRef key;
  std::optional<std::string> prefix;
  std::optional<std::string> address;
  double sideInset = 0;
  double fontSize = 14;
  // Shows the prefix alone while the address is left out (absent or blank).
  bool prefixWithoutAddress = false;
};

// Nothing (an empty zero-size box) when the trimmed address is empty or absent (the prefix
// alone with prefixWithoutAddress); otherwise the trimmed address, after the prefix and one
// space when a prefix is given, muted, at fontSize (14 unless given), centred, inset on both
// sides.
class ServiceIpv6Text final
    : public toolkit::ui::PropsWidget<ServiceIpv6Text, toolkit::ui::StatelessWidget, ServiceIpv6TextProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;

  // The text shown, or none when nothing is shown.
  std::optional<std::string> shownText() const;
};

}  // namespace korvel::app
