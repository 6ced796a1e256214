#pragma once

#include <functional>

namespace storemill::shell {

// Processes pending window events, so that long work keeps the window
// responsive and Cancel buttons work. Does nothing without an event loop.
void PumpEvents();

// Returns once the time has passed, processing events all the while. Passing
// midnight is handled (the clock reading wraps at 86400 seconds).
void WaitSeconds(double seconds);

// The same with the clock (seconds since midnight) and the event pump given;
// for tests of the midnight rule.
void WaitSeconds(double seconds, const std::function<double()>& secondsOfDay,
                 const std::function<void()>& pump);

} // namespace storemill::shell
