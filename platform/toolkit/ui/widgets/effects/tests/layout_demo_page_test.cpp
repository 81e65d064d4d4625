// A 400 x 720 page built from the layout and painting widgets, rendered to PNGs (English
// and Arabic): a photo-like background image, a frosted bar blurred over it, a custom-painted
// ring with a gradient arc and a glow, texts in Raleway, chips in a wrap and a gradient
// button with a label that scales down. The Arabic page is the same tree under a
// right-to-left Directionality.

#include <gmock/gmock.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>
#include <filesystem>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"

namespace korvel::toolkit::ui {
namespace {

constexpr Color kGreen{0xFF3DDC84};
constexpr Color kCyan{0xFF6FE3F0};
constexpr Color kWhite{0xFFFFFFFF};

// The power ring: a faint track, a glow under the arc, the arc with a sweep gradient from
// cyan to green and a bright dot at its head.
class RingPainter final : public CustomPainter {
 public:
  explicit RingPainter(double progress) : _progress(progress) {}

  void paint(Canvas& canvas, Size size) const override {
    const Offset c(size.width / 2, size.height / 2);
    const double r = std::min(size.width, size.height) / 2 - 18;
    const Rect oval = Rect::fromCircle(c, r);
    const double start = -M_PI / 2;
    const double sweep = 2 * M_PI * _progress;

    canvas.drawCircle(c, r, Paint::stroke(kWhite.withOpacity(0.12), 14));

    Paint glow = Paint::stroke(kGreen.withOpacity(0.55), 20);
    glow.strokeCap = StrokeCap::round;
    glow.maskFilter = MaskFilter::blur(BlurStyle::normal, 12);
    canvas.drawArc(oval, start, sweep, false, glow);

    Paint arc = Paint::stroke(kGreen, 14);
    arc.strokeCap = StrokeCap::round;
    arc.shader = GradientShader::sweep(c, GradientStops{{kCyan, kGreen, kCyan}, {0.0, 0.5, 1.0}}, TileMode::clamp,
                                       start, start + 2 * M_PI);
    canvas.drawArc(oval, start, sweep, false, arc);

    const Offset head(c.dx + r * std::cos(start + sweep), c.dy + r * std::sin(start + sweep));
    Paint halo = Paint::fill(kGreen.withOpacity(0.6));
    halo.maskFilter = MaskFilter::blur(BlurStyle::normal, 6);
    canvas.drawCircle(head, 12, halo);
    canvas.drawCircle(head, 6, Paint::fill(kWhite));
  }

  bool shouldRepaint(const CustomPainter& old) const override {
    return static_cast<const RingPainter&>(old)._progress != _progress;
  }

 private:
  double _progress;
};

struct PageTexts {
  std::string title;
  std::string place;
  std::string address;
  std::string status;
  std::string timer;
  std::vector<std::string> chips;
  std::string button;
};

WidgetPtr chip(const std::string& label) {
  return Container::create(
      {.padding = EdgeInsets::symmetric({.horizontal = 12, .vertical = 6}),
       .decoration = BoxDecoration{.color = Color(0x26FFFFFF),
                                   .border = Border::all(BorderSide{.color = Color(0x40FFFFFF), .width = 1}),
                                   .borderRadius = BorderRadius::circular(16)},
       .child = Text::create({.data = label, .style = TextStyle{.fontSize = 13, .fontWeight = FontWeight::w600}})});
}

WidgetPtr page(TextDirection direction, const PageTexts& t) {
  WidgetList chips;
  for (const auto& c : t.chips) chips.push_back(chip(c));

  // The frosted bar: the photo under it blurred inside its rounded bottom corners.
  WidgetPtr bar = ClipRRect::create(
      {.borderRadius = BorderRadius::vertical({.bottom = Radius::circular(24)}),
       .child = BackdropFilter::create(
           {.sigmaX = 14,
            .sigmaY = 14,
            .child = Container::create(
                {.padding = EdgeInsetsDirectional{20, 40, 20, 0},
                 .color = Color(0x33FFFFFF),
                 .child = Row::create(
                     {.children = {
                          Container::create({.decoration = BoxDecoration{.color = kGreen, .shape = BoxShape::circle},
                                             .width = 36,
                                             .height = 36}),
                          SizedBox::create({.width = 12}),
                          Expanded::create({.child = Text::create(
                                                {.key = ValueKey<std::string>::make("place"),
                                                 .data = t.place,
                                                 .style = TextStyle{.fontSize = 17, .fontWeight = FontWeight::w700},
                                                 .maxLines = 1,
                                                 .overflow = TextOverflow::ellipsis})}),
                          Text::create(
                              {.data = t.address, .style = TextStyle{.color = Color(0xCCFFFFFF), .fontSize = 13}}),
                      }})})})});

  WidgetPtr ring = SizedBox::create(
      {.width = 240,
       .height = 240,
       .child = CustomPaint::create(
           {.painter = std::make_shared<RingPainter>(0.72),
            .child = Center::create(
                {.child = Column::create(
                     {.mainAxisSize = MainAxisSize::min,
                      .children = {
                          Text::create(
                              {.data = t.status,
                               .style = TextStyle{.color = kGreen, .fontSize = 26, .fontWeight = FontWeight::w700}}),
                          SizedBox::create({.height = 6}),
                          Text::create(
                              {.data = t.timer,
                               .style = TextStyle{.color = Color(0xB3FFFFFF), .fontSize = 15, .letterSpacing = 1.5}}),
                      }})})})});

  WidgetPtr button = Container::create(
      {.decoration =
           BoxDecoration{.borderRadius = BorderRadius::circular(28),
                         .boxShadow = {BoxShadow{.color = Color(0x663DDC84), .offset = {0, 6}, .blurRadius = 18}},
                         .gradient = LinearGradient{.begin = AlignmentDirectional::centerStart,
                                                    .end = AlignmentDirectional::centerEnd,
                                                    .colors = {kGreen, Color(0xFF1FA9C9)}}},
       .height = 56,
       .child = Center::create(
           {.child = Padding::create(
                {.padding = EdgeInsets::symmetric({.horizontal = 24}),
                 .child = FittedBox::create(
                     {.fit = BoxFit::scaleDown,
                      .child = Text::create({.key = ValueKey<std::string>::make("button"),
                                             .data = t.button,
                                             .style = TextStyle{.color = Color(0xFF0B1220),
                                                                .fontSize = 18,
                                                                .fontWeight = FontWeight::w700}})})})})});

  WidgetPtr column = Padding::create(
      {.padding = EdgeInsets::fromLTRB(24, 116, 24, 32),
       .child = Column::create(
           {.crossAxisAlignment = CrossAxisAlignment::stretch,
            .children = {
                Text::create({.key = ValueKey<std::string>::make("title"),
                              .data = t.title,
                              .style = TextStyle{.fontSize = 30, .fontWeight = FontWeight::w800}}),
                Expanded::create({.child = Center::create({.child = ring})}),
                Wrap::create({.alignment = WrapAlignment::center, .spacing = 8, .runSpacing = 8, .children = chips}),
                SizedBox::create({.height = 20}),
                button,
            }})});

  return Directionality::create(
      {.textDirection = direction,
       .child = DefaultTextStyle::create(
           {.style = TextStyle{.color = kWhite, .fontFamily = "Raleway", .fontSize = 14},
            .child = Stack::create(
                {.fit = StackFit::expand,
                 .children = {
                     Image::asset("images/background.png", {.fit = BoxFit::cover}),
                     // A dark scrim so white text reads on the photo.
                     Container::create(
                         {.decoration = BoxDecoration{.gradient = LinearGradient{.begin = Alignment::topCenter,
                                                                                 .end = Alignment::bottomCenter,
                                                                                 .colors = {Color(0x330B1220),
                                                                                            Color(0xE60B1220)}}}}),
                     column,
                     Positioned::create({.left = 0, .top = 0, .right = 0, .height = 96, .child = bar}),
                 }})})});
}

// A "photo": an evening sky, hills and bright stripes that make the blur visible.
QImage backgroundPhoto() {
  QImage image(800, 1440, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 1440);
  sky.setColorAt(0, QColor(0xFF, 0x8A, 0x5B));
  sky.setColorAt(0.45, QColor(0x6B, 0x4C, 0xC9));
  sky.setColorAt(1, QColor(0x10, 0x1A, 0x3A));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 200));
  p.drawEllipse(QPointF(560, 210), 90, 90);
  for (int i = 0; i < 20; ++i) {
    p.setBrush(i % 2 ? QColor(255, 255, 255, 200) : QColor(20, 30, 80, 200));
    p.drawRect(QRectF(i * 40, 0, 20, 260));
  }
  p.setBrush(QColor(0x1C, 0x2B, 0x52));
  QPolygonF hills;
  hills << QPointF(0, 1000) << QPointF(200, 820) << QPointF(420, 960) << QPointF(640, 780) << QPointF(800, 900)
        << QPointF(800, 1440) << QPointF(0, 1440);
  p.drawPolygon(hills);
  p.end();
  return image;
}

class LayoutDemoPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _previous = FontRegistry::current();
    FontRegistry::setCurrent(text_testing::testFontRegistry());
    _assets = std::filesystem::temp_directory_path() / ("korvel_layout_demo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(_assets / "images");
    ASSERT_TRUE(backgroundPhoto().save(QString::fromStdString((_assets / "images" / "background.png").string())));
  }
  void TearDown() override {
    FontRegistry::setCurrent(_previous);
    std::error_code ec;
    std::filesystem::remove_all(_assets, ec);
  }

  // Renders the page, waits for the background image, writes `name`.png; answers the frame.
  QImage render(WidgetTester& tester, TextDirection direction, const PageTexts& texts, const std::string& name) {
    tester.binding().setService(
        std::make_shared<ImageServices>(tester.binding(), std::make_shared<const AssetBundle>(_assets)));
    tester.pumpWidget(page(direction, texts));
    const bool loaded = tester.executor().pumpUntil(
        [&] { return tester.state<ImageState>(find::byType<Image>()).imageInfo().has_value(); },
        std::chrono::seconds(10));
    EXPECT_TRUE(loaded) << "the background image did not load";
    tester.pump();
    const auto path = tester.screenshot(name);
    EXPECT_TRUE(std::filesystem::exists(path)) << path;
    return tester.view().frame();
  }

  std::filesystem::path _assets;

 private:
  std::shared_ptr<const FontRegistry> _previous;
};

const PageTexts kEnglish{"Protected",
                         "Amsterdam, Netherlands",
                         "10.8.0.2",
                         "Connected",
                         "00:12:45",
                         {"WireGuard", "Kill switch on", "Split tunnel"},
                         "Disconnect from this location now"};
const PageTexts kArabic{"\u0645\u062d\u0645\u064a",
                        "\u0623\u0645\u0633\u062a\u0631\u062f\u0627\u0645\u060c \u0647\u0648\u0644\u0646\u062f\u0627",
                        "10.8.0.2",
                        "\u0645\u062a\u0635\u0644",
                        "00:12:45",
                        {"WireGuard", "\u0645\u0641\u062a\u0627\u062d \u0627\u0644\u0625\u064a\u0642\u0627\u0641",
                         "\u0646\u0641\u0642 \u0645\u0642\u0633\u0645"},
                        "\u0642\u0637\u0639 \u0627\u0644\u0627\u062a\u0635\u0627\u0644 \u0628\u0647\u0630\u0627 "
                        "\u0627\u0644\u0645\u0648\u0642\u0639 \u0627\u0644\u0622\u0646"};

TEST_F(LayoutDemoPageTest, RendersTheEnglishAndArabicPages) {
  KORVEL_REQUIRE_RALEWAY();
  WidgetTester english;
  const QImage en = render(english, TextDirection::ltr, kEnglish, "layout_demo_page_en");
  WidgetTester arabic;
  const QImage ar = render(arabic, TextDirection::rtl, kArabic, "layout_demo_page_ar");
  ASSERT_EQ(en.size(), QSize(400, 720));

  // The bar blurs the stripes under it: neighbouring stripe columns come out alike there,
  // while below the bar they stay distinct.
  auto distance = [](QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
  };
  const int underBar = distance(en.pixel(25, 20), en.pixel(35, 20));
  const int belowBar = distance(en.pixel(25, 110), en.pixel(35, 110));
  EXPECT_GT(belowBar, 40);
  EXPECT_LT(underBar * 3, belowBar) << "under " << underBar << ", below " << belowBar;

  // Mirroring: the place name follows the status dot, at the left in English and at the
  // right in Arabic; the button's label scaled down to fit in both.
  const Rect placeEn = english.getRect(find::byKey(ValueKey<std::string>::make("place")));
  const Rect placeAr = arabic.getRect(find::byKey(ValueKey<std::string>::make("place")));
  EXPECT_DOUBLE_EQ(placeEn.left, 20 + 36 + 12);
  EXPECT_DOUBLE_EQ(placeAr.right, 400 - 20 - 36 - 12);
  for (WidgetTester* t : {&english, &arabic}) {
    const Rect label = t->getRect(find::byKey(ValueKey<std::string>::make("button")));
    EXPECT_GE(label.left, 24 + 24 - 1e-6);
    EXPECT_LE(label.right, 376 - 24 + 1e-6);
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
