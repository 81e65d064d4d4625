// Image: asynchronous loading through the binding's ImageServices, the rebuild when the
// image arrives, a new provider, failures, and painting options.

#include "platform/toolkit/ui/widgets/images/image.h"

#include <gmock/gmock.h>

#include <QBuffer>
#include <QImage>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <stdexcept>

#include "platform/toolkit/ui/rendering/images/render_image.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"

namespace korvel::toolkit::ui {
namespace {

QByteArray png(QColor color, int w = 4, int h = 2) {
  QImage image(w, h, QImage::Format_ARGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// An image whose bytes are handed out only once the test opens the gate, so the test sees
// the widget before the load has finished whatever the worker's speed.
class GatedImage final : public ImageProvider {
 public:
  explicit GatedImage(QByteArray bytes) : _bytes(std::move(bytes)), _opened(_gate.get_future().share()) {}
  ImageKey key() const override { return {"gated", std::to_string(reinterpret_cast<std::uintptr_t>(this))}; }
  QByteArray loadBytes() const override {
    // Bounded, so a test that fails before opening cannot hang the workers' shutdown.
    if (_opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) throw std::runtime_error("gate shut");
    return _bytes;
  }
  void open() { _gate.set_value(); }

 private:
  QByteArray _bytes;
  std::promise<void> _gate;
  std::shared_future<void> _opened;
};

class ImageWidgetTest : public ::testing::Test {
 protected:
  ImageWidgetTest() {
    root = std::filesystem::temp_directory_path() / ("korvel_image_widget_" + std::to_string(::getpid()) + "_" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "images");
    QImage red(4, 2, QImage::Format_ARGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString((root / "images" / "red.png").string()));
    tester.binding().setService(
        std::make_shared<ImageServices>(tester.binding(), std::make_shared<const AssetBundle>(root)));
  }
  ~ImageWidgetTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  RenderImage& renderImage() { return dynamic_cast<RenderImage&>(tester.renderObject(find::byType<Image>())); }
  ImageState& state() { return tester.state<ImageState>(find::byType<Image>()); }
  // Waits (on real time: the decode runs on a worker) for the load, then draws the frame.
  void waitForImage() {
    ASSERT_TRUE(tester.executor().pumpUntil([&] { return state().imageInfo().has_value(); }, std::chrono::seconds(10)));
    tester.pump();
  }
  Color centrePixel() { return Color(tester.view().frame().pixel(200, 360)); }

  WidgetTester tester;
  std::filesystem::path root;
};

TEST_F(ImageWidgetTest, LoadsAsynchronouslyAndPaintsOnceLoaded) {
  auto gated = std::make_shared<GatedImage>(png(Qt::red));
  tester.pumpWidget(Align::create({.child = Image::create({.image = gated, .width = 40, .height = 20})}));
  EXPECT_FALSE(renderImage().image().has_value()) << "decoding happens off the UI thread";
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(40, 20)) << "the box has its size before the image";
  EXPECT_EQ(centrePixel(), Color(0xFFFFFFFF));
  gated->open();
  waitForImage();
  ASSERT_TRUE(renderImage().image().has_value());
  EXPECT_EQ(renderImage().image()->image.size(), QSize(4, 2));
  EXPECT_EQ(centrePixel(), Color(0xFFFF0000));
  EXPECT_EQ(tester.binding().service<ImageServices>().cache().entryCount(), 1u);
}

TEST_F(ImageWidgetTest, TakesItsSizeFromTheImageAndSwitchesProviders) {
  auto blue = std::make_shared<GatedImage>(png(Qt::blue, 8, 4));
  tester.pumpWidget(Align::create({.child = Image::create({.image = blue})}));
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(0, 0));
  blue->open();
  waitForImage();
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(8, 4)) << "laid out again at the image's size";

  // A new provider drops the old image and loads its own; a colour paints it in one colour.
  auto green = std::make_shared<GatedImage>(png(Qt::green, 100, 50));
  tester.pumpWidget(Align::create({.child = Image::create({.image = green, .color = Color(0xFFFFFF00)})}));
  EXPECT_FALSE(state().imageInfo().has_value());
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(0, 0));
  green->open();
  waitForImage();
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(100, 50));
  EXPECT_EQ(centrePixel(), Color(0xFFFFFF00));
}

TEST_F(ImageWidgetTest, FailedLoadsStayEmptyAndReportTheError) {
  int errors = 0;
  tester.pumpWidget(Align::create(
      {.child = Image::asset("images/missing.png",
                             {.width = 10, .height = 10, .onError = [&](std::exception_ptr) { ++errors; }})}));
  ASSERT_TRUE(tester.executor().pumpUntil([&] { return errors > 0; }, std::chrono::seconds(10)));
  tester.pump();
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(renderImage().image().has_value());
  EXPECT_EQ(tester.getSize(find::byType<Image>()), Size(10, 10));
}

TEST_F(ImageWidgetTest, LoadsAssetsFromTheServicesBundleAndShowsCachedOnesAtOnce) {
  tester.pumpWidget(Align::create({.child = Image::asset("images/red.png", {.width = 40, .height = 20})}));
  waitForImage();
  // A second widget for the same asset finds it complete in the cache.
  tester.pumpWidget(Align::create(
      {.key = ValueKey<int>::make(2), .child = Image::asset("images/red.png", {.width = 40, .height = 20})}));
  EXPECT_TRUE(renderImage().image().has_value());
  EXPECT_EQ(centrePixel(), Color(0xFFFF0000));
}

}  // namespace
}  // namespace korvel::toolkit::ui
