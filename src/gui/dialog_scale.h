#pragma once
// The scaling arithmetic every dialog shares, GUI-free.

namespace orvex {

// Dialogs scale by Trunc(scale x 100) percent and centre on the screen.
int DialogScalePercent(double scale);
inline int CentredOrigin(int screenExtent, int extent) { return (screenExtent - extent) / 2; }

}  // namespace orvex
