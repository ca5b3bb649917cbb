/* The seventh entry point of the test transport library (see TransportSix.c). */
#include <calderix/Exports.h>

CALDERIX_DECLARE_EXPORT(CalderixUSBStatus, USBStatus);

CALDERIX_EXPORT uint8_t USBStatus(void) { return 0; }
