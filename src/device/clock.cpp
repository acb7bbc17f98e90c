#include "device/clock.h"

int TimeSetState = 0;
