#pragma once

#include <QByteArray>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvel::toolkit::ui {

// An asset that could not be read: missing, unreadable, or a name that leaves the bundle.
class AssetLoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The app's assets, as files under one root directory, named by relative paths with '/'
// ("assets/images/connect/connect_bg.png"). Reading is thread-safe (workers decode images).
class AssetBundle {
 public:
  explicit AssetBundle(std::filesystem::path root);

  const std::filesystem::path& root() const { return _root; }
  // The file's bytes; AssetLoadError when it is missing or the name is not a plain relative
  // path inside the bundle (absolute, or with "..").
  QByteArray load(const std::string& name) const;
  bool contains(const std::string& name) const;

 private:
  // The file for `name`, or AssetLoadError for a name that would leave the root.
  std::filesystem::path resolve(const std::string& name) const;

  std::filesystem::path _root;
};

using AssetBundleRef = std::shared_ptr<const AssetBundle>;

}  // namespace korvel::toolkit::ui
