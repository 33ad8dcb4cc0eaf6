#include "platform/PainterDc.h"
