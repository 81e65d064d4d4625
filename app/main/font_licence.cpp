#include "app/main/font_licence.h"

#include <string>
#include <vector>

#include "platform/toolkit/ui/services/license_registry.h"

namespace korvel::app {

namespace ui = toolkit::ui;

void registerFontLicence(const std::filesystem::path& assetsPath, std::shared_ptr<FileSystem> files) {
  const std::string path = (assetsPath / kArabicFontLicenceAsset).string();
  ui::LicenseRegistry::addLicense([files = std::move(files), path] {
    return files->readAll(path).then([](const std::string& text) {
      return std::vector<ui::LicenseEntry>{{.packages = {kArabicFontPackage}, .text = text}};
    });
  });
}

}  // namespace korvel::app
