#include "platform/x11/service.h"
#include "platform/clipboard.h"
#include "data/reader.h"
