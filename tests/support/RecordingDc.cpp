#include "support/RecordingDc.h"
