#pragma once

// State of the clock setting's wait: 0 idle, 1 waiting, 2 stop requested.
extern int TimeSetState;
