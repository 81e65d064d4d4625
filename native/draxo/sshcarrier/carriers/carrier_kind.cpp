#include "native/draxo/sshcarrier/carriers/carrier_kind.h"

namespace korvel::core::carriers {

StartKind chooseCarrierKind(const FeatureSet& features, std::string_view mode, bool forceDraxo1) {
  if (features.count("v2") == 0 || forceDraxo1 || mode == "d1") return StartKind::draxo1;
  if (features.count("d2_hybrid") != 0 && mode == "auto") return StartKind::hybrid;
  return StartKind::draxo2Raced;
}

}  // namespace korvel::core::carriers
