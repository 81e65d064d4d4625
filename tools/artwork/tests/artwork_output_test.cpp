// The pictures checked in under app/assets are what the generator draws today: a change to
// the drawing that was not followed by a regeneration fails here.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/support/source_root.h"
#include "tools/artwork/artwork_set.h"

namespace korvel::artwork {
namespace {

void ensureApplication() {
  if (QGuiApplication::instance() != nullptr) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "korvel_artwork_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);  // lives as long as the test program
}

// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_ARGB32);
  const QImage y = b.convertToFormat(QImage::Format_ARGB32);
  int largest = 0;
  for (int row = 0; row < x.height(); ++row) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
    for (int col = 0; col < x.width(); ++col) {
      largest = std::max({largest, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                          std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
    }
  }
  return largest;
}

TEST(ArtworkOutput, CheckedInPicturesMatchTheGenerator) {
  ensureApplication();
  for (const Artwork& artwork : artworkSet()) {
    SCOPED_TRACE(artwork.path);
    const std::filesystem::path file = korvel::testing::sourceRoot() / "app" / artwork.path;
    QImage shipped;
    ASSERT_TRUE(shipped.load(QString::fromStdString(file.string()))) << "missing or unreadable: " << file;
    ASSERT_EQ(shipped.size(), QSize(artwork.width, artwork.height));
    const QImage drawn = render(artwork);
    // PNG is lossless; the JPEG backgrounds are compared after their own compression.
    const int tolerance = artwork.path.ends_with(".jpg") ? 24 : 1;
    EXPECT_LE(largestDifference(shipped, drawn), tolerance) << "regenerate with korvel_artwork";
  }
}

TEST(ArtworkOutput, EveryPictureShowsSomething) {
  ensureApplication();
  for (const Artwork& artwork : artworkSet()) {
    SCOPED_TRACE(artwork.path);
    const QImage image = render(artwork).convertToFormat(QImage::Format_ARGB32);
    // More than one colour, and (for the transparent ones) painting that shows.
    const QRgb first = image.pixel(0, 0);
    bool varied = false;
    int shown = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QRgb pixel = image.pixel(x, y);
        varied = varied || pixel != first;
        if (qAlpha(pixel) > 64) ++shown;
      }
    }
    EXPECT_TRUE(varied);
    EXPECT_GT(shown, 0);
  }
}

}  // namespace
}  // namespace korvel::artwork
