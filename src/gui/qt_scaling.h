#pragma once
// Qt side of the scaling arithmetic: fonts kept in points at 96 dots per inch
// (so that a size renders the same pixels on every screen), and the scaling
// and centring of dialogs.
#include <QWidget>

#include "gui/dialog_scale.h"

namespace orvex {

// Pixel height of a font of this many points at 96 dots per inch.
int PointsToPixels(int points);
// Sets an Arial font of this many points on w (bold when asked) and records
// the point size for the design record.
void SetArialFont(QWidget* w, int points, bool bold = false);
int FontPoints(const QWidget* w);

// Scales a dialog and every child widget (bounds and fonts) by percent, as
// dialogs do when shown, then centres it on a screen of that size.
void ScaleAndCentreDialog(QWidget* dialog, int percent, int screenWidth, int screenHeight);

}  // namespace orvex
