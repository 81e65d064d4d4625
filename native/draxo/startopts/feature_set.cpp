/*
 * Builds the set through add, so a repeated name is kept once.
 */
#include "native/draxo/startopts/feature_set.h"

namespace korvel::core::startopts {

FeatureSet::FeatureSet(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) add(name);
}

}  // namespace korvel::core::startopts
