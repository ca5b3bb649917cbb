/* A plug-in written against the installed contract header. Built as C and as
 * C++ by ContractDrift.cmake: it compiles as it stands, and each DRIFT variant
 * (a definition that no longer matches its type) must be refused. */
#include <calderix/Exports.h>

CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
CALDERIX_DECLARE_EXPORT(CalderixSendBulkBuffer, SendBulkBuffer);

#if DRIFT == 1 /* a wider count */
CALDERIX_EXPORT uint8_t CALDERIX_CALL FilterFunction(int8_t* samples, uint32_t count, const uint8_t* block) {
#elif DRIFT == 2 /* a different result */
CALDERIX_EXPORT int CALDERIX_CALL FilterFunction(int8_t* samples, uint16_t count, const uint8_t* block) {
#elif DRIFT == 3 /* a parameter lost */
CALDERIX_EXPORT uint8_t CALDERIX_CALL FilterFunction(int8_t* samples, uint16_t count) {
#else
CALDERIX_EXPORT uint8_t CALDERIX_CALL FilterFunction(int8_t* samples, uint16_t count, const uint8_t* block) {
#endif
    uint16_t i;
    for (i = 0; i < count; ++i) samples[i] = (int8_t)(samples[i] / 2);
    return 1;
}

#if DRIFT == 4 /* a transport export with a narrower packet count */
CALDERIX_EXPORT uint8_t SendBulkBuffer(uint8_t* data, uint32_t lastIndex, uint8_t count, uint32_t reserved) {
#else
CALDERIX_EXPORT uint8_t SendBulkBuffer(uint8_t* data, uint32_t lastIndex, uint16_t count, uint32_t reserved) {
#endif
    return data && count ? 1 : 0;
}
