/* A transport library for tests of the device link's loader: six of the
 * seven entry points (USBStatus is in TransportStatus.c), answering as an
 * absent instrument. Built alone it is a library lacking one export; with
 * TransportStatus.c, by the 32-bit compiler, a complete library of the wrong
 * kind for a 64-bit program. */
#include <calderix/Exports.h>

CALDERIX_DECLARE_EXPORT(CalderixInitUSB, InitUSB);
CALDERIX_DECLARE_EXPORT(CalderixCloseUSB, CloseUSB);
CALDERIX_DECLARE_EXPORT(CalderixSendServiceBuffer, SendServiceBuffer);
CALDERIX_DECLARE_EXPORT(CalderixCheckServiceBuffer, CheckServiceBuffer);
CALDERIX_DECLARE_EXPORT(CalderixSendBulkBuffer, SendBulkBuffer);
CALDERIX_DECLARE_EXPORT(CalderixCheckBulkBuffer, CheckBulkBuffer);

CALDERIX_EXPORT uint8_t InitUSB(void) { return 0; }
CALDERIX_EXPORT void CloseUSB(void) {}
/* Nothing is ever sent or received. */
CALDERIX_EXPORT uint8_t SendServiceBuffer(uint8_t* serviceBuffer) {
    (void)serviceBuffer;
    return 0;
}
CALDERIX_EXPORT uint8_t CheckServiceBuffer(uint8_t* serviceBuffer) {
    (void)serviceBuffer;
    return 0;
}
CALDERIX_EXPORT uint8_t SendBulkBuffer(uint8_t* data, uint32_t lastIndex, uint16_t count, uint32_t reserved) {
    (void)data, (void)lastIndex, (void)count, (void)reserved;
    return 0;
}
CALDERIX_EXPORT uint8_t CheckBulkBuffer(uint8_t* data, uint32_t lastIndex, uint16_t count, uint32_t reserved) {
    (void)data, (void)lastIndex, (void)count, (void)reserved;
    return 0;
}
