#pragma once
// The display switches the place texts follow: which names are shown in
// capitals. The settings record hands its own switches over as this value.

namespace orvex {

struct TNameCaps {
  bool CitiesInCaps = false;
  bool CountiesInCaps = false;
  bool StatesInCaps = false;
};

}  // namespace orvex
