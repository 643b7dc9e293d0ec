#include "hook/library.h"
