#include "RunSeconds.h"

#include <windows.h>

#include <cstdlib>

namespace hostio {

uint32_t SecondMs(const char* variable) {
    char value[16];
    const DWORD length = GetEnvironmentVariableA(variable, value, sizeof value);
    if (length == 0 || length >= sizeof value) return 1000;
    char* end = nullptr;
    const unsigned long ms = std::strtoul(value, &end, 10);
    return *end == 0 && ms >= 1 && ms <= 1000 ? uint32_t(ms) : 1000;
}

}  // namespace hostio
