#include "tools/artwork/artwork_set.h"

#include <QString>

#include <system_error>

#include "tools/artwork/backdrops.h"
#include "tools/artwork/connect_ring.h"
#include "tools/artwork/icons.h"

namespace korvel::artwork {

const std::vector<Artwork>& artworkSet() {
  // Full-screen pictures are drawn for a 400 x 720 window at twice its pixel density.
  static const std::vector<Artwork> set = {
      {"assets/icons/gradient_splash.png", 800, 1440, drawSplashGlow},
      {"assets/icons/launch.png", 512, 512, drawSplashLogo},
      {"assets/images/logos/korvel_logo.png", 158, 211, drawLogo},
      {"assets/images/bg/iphone_bg.jpg", 800, 1440, drawSimpleBackground},
      {"assets/images/bg/iphone_bg_2.jpg", 800, 1440, drawCircleBackground},
      {"assets/images/buttons/checkmark_fill.png", 24, 24, drawFilledCheck},
      {"assets/images/buttons/tick.png", 24, 24, drawOpenTick},
      {"assets/images/buttons/home/refresh.png", 22, 22, drawRefresh},
      {"assets/images/buttons/share.png", 22, 22, drawShare},
      {"assets/images/buttons/home/settings.png", 56, 56, drawSettingsGear},
      // The power button is at most 260 wide; drawn for twice that density.
      {"assets/images/connect/connect_bg.png", 520, 520, drawConnectFace},
      {"assets/images/connect/not_connect_border.png", 520, 520, drawIdleBorder},
      {"assets/images/connect/do_connect_border.png", 520, 520, drawBusyBorder},
      {"assets/images/connect/yes_connect_border.png", 520, 520, drawOnBorder},
      {"assets/images/connect/connect_off.png", 176, 176, drawPowerOff},
      {"assets/images/connect/connect_on.png", 176, 176, drawPowerOn},
  };
  return set;
}

namespace {

bool isJpeg(const std::string& path) { return path.ends_with(".jpg") || path.ends_with(".jpeg"); }

}  // namespace

QImage render(const Artwork& artwork) {
  QImage image(artwork.width, artwork.height,
               isJpeg(artwork.path) ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  artwork.draw(image);
  return image;
}

std::vector<std::string> writeArtwork(const std::filesystem::path& appFolder) {
  std::vector<std::string> failed;
  for (const Artwork& artwork : artworkSet()) {
    const std::filesystem::path file = appFolder / artwork.path;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const QImage image = render(artwork);
    const bool jpeg = isJpeg(artwork.path);
    // JPEG at a high quality: the backgrounds are soft gradients that band at low ones.
    const bool written = image.save(QString::fromStdString(file.string()), jpeg ? "JPG" : "PNG", jpeg ? 92 : -1);
    if (!written) failed.push_back(file.string());
  }
  return failed;
}

}  // namespace korvel::artwork
