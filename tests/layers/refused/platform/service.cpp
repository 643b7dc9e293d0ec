#include "paste/table.h"
#include "platform/keys.h"
#include "hook/library.h"
#include "base/numbers.h"
