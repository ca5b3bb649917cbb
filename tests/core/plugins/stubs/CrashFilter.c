/* A filter plug-in that writes through a null pointer: what the program must
 * survive. Built as Crash.so for the tests; never shipped. */
#include <calderix/Exports.h>

CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixBScanFilterFunction, BScanFilterFunction);

static void Crash(void) {
    volatile int* nowhere = 0;
    *nowhere = 1;
}

CALDERIX_EXPORT uint8_t CALDERIX_CALL FilterFunction(int8_t* samples, uint16_t count, const uint8_t* block) {
    (void)block;
    /* Changes the samples first: none of it may reach the caller. */
    for (uint16_t i = 0; i < count; ++i) samples[i] = 99;
    Crash();
    return 1;
}

CALDERIX_EXPORT uint8_t CALDERIX_CALL BScanFilterFunction(int8_t* samples, uint16_t perTrace, uint16_t traces,
                                                          const uint8_t* block) {
    (void)block;
    for (uint32_t i = 0; i < (uint32_t)perTrace * traces; ++i) samples[i] = 99;
    Crash();
    return 1;
}
