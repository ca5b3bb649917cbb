// The seven transport exports the program binds by name, plus the
// simulator's own control exports for tests and demonstrations.
#include <cstdint>

#include "SimInstrument.h"
#include "calderix/Exports.h"

CALDERIX_DECLARE_EXPORT(CalderixInitUSB, InitUSB);
CALDERIX_DECLARE_EXPORT(CalderixCloseUSB, CloseUSB);
CALDERIX_DECLARE_EXPORT(CalderixSendServiceBuffer, SendServiceBuffer);
CALDERIX_DECLARE_EXPORT(CalderixCheckServiceBuffer, CheckServiceBuffer);
CALDERIX_DECLARE_EXPORT(CalderixCheckBulkBuffer, CheckBulkBuffer);
CALDERIX_DECLARE_EXPORT(CalderixSendBulkBuffer, SendBulkBuffer);
CALDERIX_DECLARE_EXPORT(CalderixUSBStatus, USBStatus);
CALDERIX_DECLARE_EXPORT(CalderixTarnwireControl, TarnwireControl);
CALDERIX_DECLARE_EXPORT(CalderixTarnwireCounter, TarnwireCounter);
CALDERIX_DECLARE_EXPORT(CalderixTarnwireLastServiceBuffer, TarnwireLastServiceBuffer);

using tarnwire::SimInstrument;

CALDERIX_EXPORT std::uint8_t InitUSB() { return SimInstrument::Instance().InitUSB(); }
CALDERIX_EXPORT void CloseUSB() { SimInstrument::Instance().CloseUSB(); }
CALDERIX_EXPORT std::uint8_t SendServiceBuffer(std::uint8_t* buffer) {
    return SimInstrument::Instance().SendServiceBuffer(buffer);
}
CALDERIX_EXPORT std::uint8_t CheckServiceBuffer(std::uint8_t* buffer) {
    return SimInstrument::Instance().CheckServiceBuffer(buffer);
}
CALDERIX_EXPORT std::uint8_t CheckBulkBuffer(std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count,
                                             std::uint32_t /*reserved*/) {
    return SimInstrument::Instance().CheckBulkBuffer(data, lastIndex, count);
}
CALDERIX_EXPORT std::uint8_t SendBulkBuffer(std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count,
                                            std::uint32_t /*reserved*/) {
    return SimInstrument::Instance().SendBulkBuffer(data, lastIndex, count);
}
CALDERIX_EXPORT std::uint8_t USBStatus() { return SimInstrument::Instance().USBStatus(); }

// Control of the simulator (see README.md): 0 when the command was understood.
CALDERIX_EXPORT int TarnwireControl(const char* command) {
    return command ? SimInstrument::Instance().Control(command) : 1;
}
// Calls of an export since the last "reset-counters", or "live-reading".
CALDERIX_EXPORT long TarnwireCounter(const char* name) { return name ? SimInstrument::Instance().Counter(name) : 0; }
// The last service buffer the program sent.
CALDERIX_EXPORT void TarnwireLastServiceBuffer(std::uint8_t* out8) {
    if (out8) SimInstrument::Instance().LastService(out8);
}
