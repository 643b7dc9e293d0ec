/*
 * Converts a dialog's scale factor to whole percent, dropping the fraction.
 */
#include "gui/dialog_scale.h"

#include <cmath>

namespace orvex {

int DialogScalePercent(double scale) {
  return static_cast<int>(std::trunc(static_cast<long double>(scale) * 100.0L));
}

}  // namespace orvex
