// The cadence clock: a repeating timer on the calling thread's run loop, exported with plain C
// symbols so an outside harness can drive the same clock the controller runs.
#pragma once

#include "pluginterfaces/base/fplatform.h"

namespace Steinberg {
class FUnknown;
}

extern "C" {

typedef void (*TarnuCadenceCallback)(void* user);

// A running clock calling callback(user) every intervalSeconds (1/30 s when the interval is
// not above 0, NaN included); null for a null callback. The caller owns the handle.
SMTG_EXPORT_SYMBOL void* tarnuStartCadenceClock(TarnuCadenceCallback callback, void* user,
                                                double intervalSeconds);

// Stops the clock and frees the handle; nothing for null. No call follows its return.
SMTG_EXPORT_SYMBOL void tarnuStopCadenceClock(void* clock);
}

namespace tarnu {

// The same clock, preferring a run loop that the host's context offers (Linux hosts hand out
// their IRunLoop); a null context gives the thread's own run loop. Stop it with
// tarnuStopCadenceClock.
void* startCadenceClockFor(Steinberg::FUnknown* hostContext, TarnuCadenceCallback callback,
                           void* user, double intervalSeconds);

}  // namespace tarnu
