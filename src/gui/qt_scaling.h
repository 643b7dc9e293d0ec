#pragma once
// Qt side of the scaling arithmetic: fonts kept in points at 96 dots per inch
// (so that a size renders the same pixels on every screen), and the scaling
// and centring of dialogs.
#include <QWidget>

#include "gui/dialog_scale.h"

class QComboBox;

namespace orvex {

// Pixel height of a font of this many points at 96 dots per inch.
int PointsToPixels(int points);
// Sets an Arial font of this many points on w (bold when asked) and records
// the point size for the design record.
void SetArialFont(QWidget* w, int points, bool bold = false);
int FontPoints(const QWidget* w);

// Check marks and radio circles drawn at this factor of the style's size,
// so that they shrink and grow with their captions (for a check box or radio
// button; the widget's own choice wins over the one it inherits).
void SetIndicatorScale(QWidget* w, double factor);
// Every check box and radio button in w, w included.
void SetIndicatorScaleAll(QWidget* w, double factor);
// A drop-down list that opens as a list of at most rows lines, whatever the
// desktop style would do (some open a menu as tall as the screen).
void SetDropDownRows(QComboBox* combo, int rows);

// Scales a dialog and every child widget (bounds and fonts) by percent, as
// dialogs do when shown, then centres it on a screen of that size.
void ScaleAndCentreDialog(QWidget* dialog, int percent, int screenWidth, int screenHeight);

}  // namespace orvex
