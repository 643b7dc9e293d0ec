#include "data/errors.h"
