// Draws the app's pictures into an app folder (the repository's app/ by default):
//   korvel_artwork [APP_FOLDER]

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/artwork/artwork_set.h"

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fprintf(stderr, "usage: korvel_artwork [APP_FOLDER]\n");
    return 2;
  }
  // The image writers are plug-ins that need an application object; no window is shown.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  const std::string folder = argc == 2 ? argv[1] : KORVEL_ARTWORK_DEFAULT_FOLDER;
  const auto failed = korvel::artwork::writeArtwork(folder);
  for (const std::string& file : failed) std::fprintf(stderr, "korvel_artwork: cannot write %s\n", file.c_str());
  if (!failed.empty()) return 1;
  std::printf("korvel_artwork: %zu pictures in %s\n", korvel::artwork::artworkSet().size(), folder.c_str());
  return 0;
}
