/*
 * Calderix run-time library contract: the C function types of every function a
 * library next to the program exports, and the macro that exports one.
 *
 * The program binds these functions by name (dlopen/LoadLibrary) and calls them
 * through the types below. A library declares each of its exports from its type
 * before defining it:
 *
 *     #include <calderix/Exports.h>
 *
 *     CALDERIX_DECLARE_EXPORT(CalderixFilterFunction, FilterFunction);
 *
 *     CALDERIX_EXPORT uint8_t CALDERIX_CALL FilterFunction(int8_t* samples, uint16_t count,
 *                                                          const uint8_t* block) { ... }
 *
 * A definition whose parameters, result or calling convention differ from its
 * type then conflicts with the declaration and does not compile (in C and C++).
 *
 * Samples are signed 8-bit values (the program's sample divided by 4); `block`
 * is the 50-byte acquisition parameter block. A function returns 1 when it did
 * its work and 0 when it did not.
 */
#ifndef CALDERIX_EXPORTS_H
#define CALDERIX_EXPORTS_H

#include <stdint.h>

/* On 32-bit Windows the filter and SEG-Y exports use stdcall (the callee
 * removes its arguments); everywhere else the platform's C convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define CALDERIX_CALL __stdcall
#else
#define CALDERIX_CALL
#endif

#ifdef __cplusplus
#define CALDERIX_EXTERN_C extern "C"
#else
#define CALDERIX_EXTERN_C
#endif

/* Exported with C names and visible from the library (libraries are built
 * with hidden visibility, so only these functions are seen). */
#if defined(_WIN32)
#define CALDERIX_EXPORT CALDERIX_EXTERN_C __declspec(dllexport)
#elif defined(__GNUC__)
#define CALDERIX_EXPORT CALDERIX_EXTERN_C __attribute__((visibility("default")))
#else
#define CALDERIX_EXPORT CALDERIX_EXTERN_C
#endif

/* Declares export `name` with function type `type`. */
#define CALDERIX_DECLARE_EXPORT(type, name) CALDERIX_EXPORT type name

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Filter plug-ins: work in place on the samples ------------------------ */

/* Lib/Single, export "FilterFunction": one A-scan of `count` samples. */
typedef uint8_t CALDERIX_CALL CalderixFilterFunction(int8_t* samples, uint16_t count, const uint8_t* block);

/* Lib/BandScan, export "BScanFilterFunction": `traces` traces of
 * `samplesPerTrace` samples, trace after trace. */
typedef uint8_t CALDERIX_CALL CalderixBScanFilterFunction(int8_t* samples, uint16_t samplesPerTrace,
                                                          uint16_t traces, const uint8_t* block);

/* Lib/MapScan, export "MapFilterFunction": ordered by outer grid index, then
 * inner grid index, then sample. */
typedef uint8_t CALDERIX_CALL CalderixMapFilterFunction(int8_t* samples, uint16_t samplesPerTrace,
                                                        uint16_t innerCount, uint16_t outerCount,
                                                        const uint8_t* block);

/* Optional in every filter plug-in, export "FilterDescription": one line
 * saying what the filter does, in UTF-8, NUL-terminated, valid for as long as
 * the library is loaded. The filter dialogs show it beside the file name. */
typedef const char* CALDERIX_CALL CalderixFilterDescription(void);

/* The envelope library of Lib/BandScan also offers a double-precision entry,
 * "DoubleBScanFilterFunction", and "InitSize" to size its work context once for
 * the largest block. Both use the platform's C convention. */
typedef uint8_t CalderixDoubleBScanFilterFunction(double* samples, uint16_t samplesPerTrace, uint16_t traces);
typedef uint8_t CalderixInitSize(uint16_t samplesPerTrace, uint16_t traces);

/* ---- SEG-Y writer (Lib/Quillet): target file name first, block last -------- */

/* Export "ExportSingleAScan". */
typedef uint8_t CALDERIX_CALL CalderixExportSingleAScan(const char* fileName, const int8_t* samples, uint16_t count,
                                                        const uint8_t* block);
/* Export "ExportSingleBScan". */
typedef uint8_t CALDERIX_CALL CalderixExportSingleBScan(const char* fileName, const int8_t* samples,
                                                        uint16_t samplesPerTrace, uint16_t traces,
                                                        const uint8_t* block);
/* Export "ExportSingleCScan"; index = sample + samplesPerTrace * (column + row * columns). */
typedef uint8_t CALDERIX_CALL CalderixExportSingleCScan(const char* fileName, const int8_t* samples,
                                                        uint16_t samplesPerTrace, uint16_t columns, uint16_t rows,
                                                        const uint8_t* block);

/* Optional, export "SegyLastError": why the last export of this thread that
 * answered 0 wrote nothing (the file and the cause, UTF-8), or "" when it did;
 * valid until the next export. The platform's C convention. */
typedef const char* CalderixSegyLastError(void);

/* ---- Instrument transport (Tarnwire), the platform's C convention --------- */

/* "InitUSB": 0 or 3 no instrument (3: close the link), 2 or 4 instrument present. */
typedef uint8_t CalderixInitUSB(void);
/* "CloseUSB". */
typedef void CalderixCloseUSB(void);
/* "SendServiceBuffer" and "CheckServiceBuffer": one 8-byte service buffer
 * out and in. 1 on success. */
typedef uint8_t CalderixSendServiceBuffer(uint8_t* serviceBuffer);
typedef uint8_t CalderixCheckServiceBuffer(uint8_t* serviceBuffer);
/* "SendBulkBuffer" and "CheckBulkBuffer": bytes 0..lastIndex of `data` out and
 * in, in packets of `count` bytes; `reserved` is 0. 1 on success. */
typedef uint8_t CalderixSendBulkBuffer(uint8_t* data, uint32_t lastIndex, uint16_t count, uint32_t reserved);
typedef uint8_t CalderixCheckBulkBuffer(uint8_t* data, uint32_t lastIndex, uint16_t count, uint32_t reserved);
/* "USBStatus": 0 when the instrument is gone. */
typedef uint8_t CalderixUSBStatus(void);

/* The simulated instrument's own controls, for tests and demonstrations:
 * "TarnwireControl" runs a control command (0 when understood),
 * "TarnwireCounter" counts calls of an export, and
 * "TarnwireLastServiceBuffer" copies the last service buffer sent (8 bytes). */
typedef int CalderixTarnwireControl(const char* command);
typedef long CalderixTarnwireCounter(const char* name);
typedef void CalderixTarnwireLastServiceBuffer(uint8_t* out8);

#ifdef __cplusplus
}
#endif

#endif /* CALDERIX_EXPORTS_H */
