#pragma once

// ImageServices: where the widgets of one binding load images: the image cache, the worker
// threads that read and decode, and the app's asset bundle (for Image::asset and
// decoration images named by asset). It is a binding service (one per UI), made on first
// use with its own cache and two workers; a back end or a test installs one with its
// bundle first:
//
//   binding.setService(std::make_shared<ImageServices>(binding, bundle));
//   ImageServices& images = ImageServices::of(context);
//
// The workers are shut down with the service, which goes with the binding (before the
// executor the binding runs on).

#include <memory>

#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/ui/painting/images/asset_bundle.h"
#include "platform/toolkit/ui/painting/images/image_cache.h"
#include "platform/toolkit/ui/painting/images/image_resolver.h"

namespace korvel::toolkit::ui {

class BuildContext;
class WidgetsBinding;

class ImageServices {
 public:
  explicit ImageServices(WidgetsBinding& binding, AssetBundleRef bundle = nullptr, std::size_t workerThreads = 2);
  ~ImageServices();
  ImageServices(const ImageServices&) = delete;
  ImageServices& operator=(const ImageServices&) = delete;

  // The service of the binding `context` belongs to.
  static ImageServices& of(const BuildContext& context);

  ImageCache& cache() { return _cache; }
  async::WorkerPool& workers() { return _workers; }
  // What resolveImage and decoration painters take; stable for the service's lifetime.
  const ImageConfiguration& configuration() const { return _configuration; }
  // Null when none was given: asset images then fail to load.
  const AssetBundleRef& assetBundle() const { return _bundle; }
  void setAssetBundle(AssetBundleRef bundle) { _bundle = std::move(bundle); }

 private:
  AssetBundleRef _bundle;
  ImageCache _cache;
  async::WorkerPool _workers;
  ImageConfiguration _configuration;
};

}  // namespace korvel::toolkit::ui
