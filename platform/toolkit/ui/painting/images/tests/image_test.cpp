#include "platform/toolkit/ui/painting/images/asset_bundle.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"
#include "platform/toolkit/ui/painting/images/image_cache.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"
#include "platform/toolkit/ui/painting/images/image_resolver.h"
#include "platform/toolkit/ui/painting/images/paint_image.h"
#include "platform/toolkit/ui/painting/render_target.h"
#include "platform/toolkit/ui/painting/tests/paint_test_support.h"

#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/async/worker_pool.h"

#include "lib/time/virtual_clock.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <numbers>

#include <unistd.h>

namespace korvel::toolkit::ui {
namespace {

using testing::colorNear;

// A w x h PNG, left half red and right half blue.
QByteArray makePng(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, x < w / 2 ? 0xFFFF0000 : 0xFF0000FF);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ImageLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("korvel_assets_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "images");
    QFile f(QString::fromStdString((root / "images" / "half.png").string()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(makePng(8, 4));
    f.close();
    bundle = std::make_shared<const AssetBundle>(root);
  }
  void TearDown() override {
    pool.shutdown();
    std::filesystem::remove_all(root);
  }

  // Decoding runs on real worker threads; the bound only guards against a broken pool.
  bool waitFor(const ImageStreamRef& stream) {
    return executor.pumpUntil([&] { return stream->isComplete(); }, std::chrono::seconds(20));
  }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  async::Executor::Scope scope{executor};
  async::WorkerPool pool{2};
  ImageCache cache;
  ImageConfiguration config{&cache, &pool};
  std::filesystem::path root;
  AssetBundleRef bundle;
};

TEST_F(ImageLoadingTest, DecodesAnAssetOffThreadAndNotifiesListeners) {
  const ImageStreamRef stream = resolveImage(AssetImage::make(bundle, "images/half.png", 2.0), config);
  int heard = 0;
  stream->addListener({[&](const ImageInfo& info) {
    ++heard;
    EXPECT_EQ(info.image.size(), QSize(8, 4));
    EXPECT_EQ(info.logicalSize(), Size(4, 2));
  }});
  EXPECT_FALSE(stream->isComplete()) << "the result is posted back, never ready at once";
  ASSERT_TRUE(waitFor(stream));
  EXPECT_EQ(heard, 1);
  ASSERT_NE(stream->info(), nullptr);
  EXPECT_EQ(stream->info()->image.pixel(0, 0), 0xFFFF0000u);
  // A listener added after completion hears at once.
  stream->addListener({[&](const ImageInfo&) { ++heard; }});
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(cache.currentBytes(), stream->info()->byteCount());
}

TEST_F(ImageLoadingTest, CacheSharesOneLoadPerKey) {
  const ImageStreamRef a = resolveImage(AssetImage::make(bundle, "images/half.png"), config);
  const ImageStreamRef b = resolveImage(AssetImage::make(bundle, "images/half.png"), config);
  EXPECT_EQ(a, b);
  const ImageStreamRef m1 = resolveImage(MemoryImage::make(makePng(2, 2)), config);
  const ImageStreamRef m2 = resolveImage(MemoryImage::make(makePng(2, 2)), config);
  EXPECT_EQ(m1, m2) << "equal bytes are one entry";
  EXPECT_EQ(cache.hits(), 2u);
  EXPECT_EQ(cache.misses(), 2u);
  const ImageStreamRef other = resolveImage(AssetImage::make(bundle, "images/half.png", 2.0), config);
  EXPECT_NE(other, a) << "the scale is part of the key";
  ASSERT_TRUE(waitFor(a));
  ASSERT_TRUE(waitFor(m1));
  ASSERT_TRUE(waitFor(other));
}

TEST_F(ImageLoadingTest, FailuresReportAndLeaveTheCache) {
  struct Case {
    const char* name;
    ImageProviderRef provider;
  };
  const Case cases[] = {
      {"missing asset", AssetImage::make(bundle, "images/none.png")},
      {"escaping name", AssetImage::make(bundle, "../outside.png")},
      {"not an image", MemoryImage::make(QByteArray("definitely not a png"))},
  };
  for (const Case& c : cases) {
    const ImageStreamRef stream = resolveImage(c.provider, config);
    bool failed = false;
    stream->addListener({{}, [&](std::exception_ptr) { failed = true; }});
    ASSERT_TRUE(waitFor(stream)) << c.name;
    EXPECT_TRUE(failed) << c.name;
    EXPECT_EQ(stream->info(), nullptr) << c.name;
    EXPECT_FALSE(cache.contains(c.provider->key())) << c.name << ": a failed load can be retried";
  }
}

TEST_F(ImageLoadingTest, CacheEvictsLeastRecentlyUsedBeyondItsBounds) {
  cache.setMaxEntries(2);
  const auto p1 = MemoryImage::make(makePng(1, 1));
  const auto p2 = MemoryImage::make(makePng(2, 1));
  const auto p3 = MemoryImage::make(makePng(3, 1));
  resolveImage(p1, config);
  resolveImage(p2, config);
  resolveImage(p1, config);  // p1 is now the most recent
  resolveImage(p3, config);
  EXPECT_TRUE(cache.contains(p1->key()));
  EXPECT_FALSE(cache.contains(p2->key()));
  EXPECT_TRUE(cache.contains(p3->key()));
  ASSERT_TRUE(waitFor(resolveImage(p3, config)));
  ASSERT_TRUE(waitFor(resolveImage(p1, config)));
  // A byte bound smaller than both images keeps only the most recent one.
  cache.setMaxBytes(1);
  EXPECT_EQ(cache.entryCount(), 1u);
}

TEST_F(ImageLoadingTest, DecorationImagePaintsOnceLoaded) {
  BoxDecoration decoration;
  decoration.color = Color(0xFF00FF00);
  decoration.image = DecorationImage{.image = AssetImage::make(bundle, "images/half.png"), .fit = BoxFit::fill};
  int changes = 0;
  BoxDecorationPainter painter(decoration, [&] { ++changes; });
  RenderTarget first({16, 8});
  painter.paint(first.canvas(), Rect::fromLTWH(0, 0, 16, 8), TextDirection::ltr, &config);
  EXPECT_EQ(first.pixel({2, 2}), Color(0xFF00FF00)) << "before loading only the colour shows";
  ASSERT_TRUE(executor.pumpUntil([&] { return changes > 0; }, std::chrono::seconds(20)));
  RenderTarget second({16, 8});
  painter.paint(second.canvas(), Rect::fromLTWH(0, 0, 16, 8), TextDirection::ltr, &config);
  EXPECT_TRUE(colorNear(second.pixel({2, 4}), Color(0xFFFF0000), 2));
  EXPECT_TRUE(colorNear(second.pixel({14, 4}), Color(0xFF0000FF), 2));
}

TEST(ImageStreamTest, ListenersRemovedDuringNotificationAreNotCalled) {
  auto stream = std::make_shared<ImageStream>("test");
  ImageStream::ListenerId second = 0;
  int calls = 0;
  stream->addListener({[&](const ImageInfo&) {
    ++calls;
    stream->removeListener(second);
  }});
  second = stream->addListener({[&](const ImageInfo&) { ADD_FAILURE() << "removed listener was called"; }});
  stream->setImage({QImage(1, 1, QImage::Format_ARGB32_Premultiplied), 1.0});
  stream->setError(std::make_exception_ptr(std::runtime_error("late")));  // ignored: already complete
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stream->error(), nullptr);
  EXPECT_EQ(stream->listenerCount(), 0u);
}

TEST(ImageDecodeTest, DecodesJpegAndRejectsTruncatedPng) {
  QImage photo(16, 8, QImage::Format_RGB32);
  photo.fill(QColor(200, 40, 40));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!photo.save(&buffer, "JPEG")) GTEST_SKIP() << "this Qt has no JPEG plugin";
  const ImageInfo info = decodeImage(jpeg, 1.0, "photo");
  EXPECT_EQ(info.image.size(), QSize(16, 8));
  EXPECT_EQ(info.image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_NEAR(qRed(info.image.pixel(8, 4)), 200, 8);
  EXPECT_THROW(decodeImage(makePng(4, 4).left(20), 1.0, "cut"), ImageDecodeError);
}

TEST(AssetBundleTest, RejectsNamesOutsideTheRoot) {
  const AssetBundle bundle("/tmp");
  EXPECT_THROW(bundle.load("/etc/passwd"), AssetLoadError);
  EXPECT_THROW(bundle.load("a/../../etc/passwd"), AssetLoadError);
  EXPECT_THROW(bundle.load(""), AssetLoadError);
  EXPECT_FALSE(bundle.contains("../etc/passwd"));
}

TEST(BoxFitTest, FitsByKind) {
  const Size in(200, 100);
  const Size out(100, 100);
  struct Case {
    BoxFit fit;
    FittedSizes expected;
  };
  for (const Case& c : {Case{BoxFit::fill, {in, out}}, Case{BoxFit::contain, {in, {100, 50}}},
                        Case{BoxFit::cover, {{100, 100}, out}}, Case{BoxFit::fitWidth, {in, {100, 50}}},
                        Case{BoxFit::fitHeight, {{100, 100}, out}}, Case{BoxFit::none, {{100, 100}, {100, 100}}},
                        Case{BoxFit::scaleDown, {in, {100, 50}}}}) {
    EXPECT_EQ(applyBoxFit(c.fit, in, out), c.expected) << int(c.fit);
  }
  EXPECT_EQ(applyBoxFit(BoxFit::scaleDown, {10, 10}, out).destination, Size(10, 10)) << "never enlarged";
}

TEST(PaintImageTest, CoverCropsAndRotationTurnsClockwise) {
  QImage image(8, 4, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) image.setPixel(x, y, x < 4 ? 0xFFFF0000 : 0xFF0000FF);
  RenderTarget cover({20, 20});
  paintImage(cover.canvas(), Rect::fromLTWH(0, 0, 20, 20), image, {.fit = BoxFit::cover});
  EXPECT_TRUE(colorNear(cover.pixel({2, 10}), Color(0xFFFF0000), 2));
  EXPECT_TRUE(colorNear(cover.pixel({18, 10}), Color(0xFF0000FF), 2));

  // A quarter turn clockwise puts the red (left) half on top.
  RenderTarget turned({20, 20});
  paintImage(turned.canvas(), Rect::fromLTWH(0, 0, 20, 20), image,
             {.fit = BoxFit::contain, .rotation = std::numbers::pi / 2});
  EXPECT_TRUE(colorNear(turned.pixel({10, 4}), Color(0xFFFF0000), 2));
  EXPECT_TRUE(colorNear(turned.pixel({10, 16}), Color(0xFF0000FF), 2));

  const QImage white = tintedImage(image, Color(0xFFFFFFFF));
  EXPECT_EQ(white.pixel(1, 1), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace korvel::toolkit::ui
