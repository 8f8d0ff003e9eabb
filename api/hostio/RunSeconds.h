#pragma once
// A test run's short seconds, for the fixed waits of the libraries and the program.

#include <cstdint>

namespace hostio {

// The milliseconds of a second in a fixed wait: 1000, or the whole number of 1 to 1000 that a
// test run's environment variable of that name gives, so that a case about something else does not
// sit the wait out. Anything else in the variable keeps the real second: a typo never shortens a
// wait that an operator relies on.
uint32_t SecondMs(const char* variable);

}  // namespace hostio
