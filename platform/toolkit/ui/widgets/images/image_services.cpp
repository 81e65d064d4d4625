#include "platform/toolkit/ui/widgets/images/image_services.h"

#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::toolkit::ui {

ImageServices::ImageServices(WidgetsBinding& binding, AssetBundleRef bundle, std::size_t workerThreads)
    : _bundle(std::move(bundle)), _workers(workerThreads) {
  (void)binding;
  _configuration.cache = &_cache;
  _configuration.workers = &_workers;
}

ImageServices::~ImageServices() { _workers.shutdown(); }

ImageServices& ImageServices::of(const BuildContext& context) {
  return WidgetsBinding::of(context).service<ImageServices>();
}

}  // namespace korvel::toolkit::ui
