#pragma once

// Every picture the app ships, with where it goes below the app's folder and its size in
// pixels, and the writer that draws them all.

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::artwork {

struct Artwork {
  // Below the app's folder, with '/' ("assets/icons/launch.png"); the extension picks the
  // format (PNG with transparency, or JPEG for the opaque page backgrounds).
  std::string path;
  int width;
  int height;
  void (*draw)(QImage&);
};

const std::vector<Artwork>& artworkSet();

// Draws one picture at its size.
QImage render(const Artwork& artwork);

// Draws every picture into `appFolder` (creating folders); the paths it could not write.
std::vector<std::string> writeArtwork(const std::filesystem::path& appFolder);

}  // namespace korvel::artwork
