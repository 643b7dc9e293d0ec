#pragma once
// Above its layer: the main window.
#include "mainwin/window.h"
#include "base/numbers.h"
#include "data/beside.h"
#include <vector>
