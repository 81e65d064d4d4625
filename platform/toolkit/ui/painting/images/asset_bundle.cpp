#include "platform/toolkit/ui/painting/images/asset_bundle.h"

#include <QFile>

namespace korvel::toolkit::ui {

AssetBundle::AssetBundle(std::filesystem::path root) : _root(std::move(root)) {}

std::filesystem::path AssetBundle::resolve(const std::string& name) const {
  const std::filesystem::path relative(name);
  if (name.empty() || relative.is_absolute() || relative.has_root_name()) {
    throw AssetLoadError("asset name is not a relative path: \"" + name + "\"");
  }
  for (const auto& part : relative) {
    if (part == "..") throw AssetLoadError("asset name leaves the bundle: \"" + name + "\"");
  }
  return _root / relative;
}

QByteArray AssetBundle::load(const std::string& name) const {
  const std::filesystem::path file = resolve(name);
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) throw AssetLoadError("asset not found: \"" + name + "\"");
  return f.readAll();
}

bool AssetBundle::contains(const std::string& name) const {
  try {
    std::error_code ec;
    return std::filesystem::is_regular_file(resolve(name), ec);
  } catch (const AssetLoadError&) {
    return false;
  }
}

}  // namespace korvel::toolkit::ui
