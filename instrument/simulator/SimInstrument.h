#pragma once
// The simulated instrument behind the transport exports: a command state
// machine over the flash image, with counters and injectable faults.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SimFlash.h"
#include "SimSignals.h"

namespace tarnwire {

class SimInstrument {
public:
    static SimInstrument& Instance();

    std::uint8_t InitUSB();
    void CloseUSB();
    std::uint8_t SendServiceBuffer(std::uint8_t* buffer);
    std::uint8_t CheckServiceBuffer(std::uint8_t* buffer);
    std::uint8_t CheckBulkBuffer(std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count);
    std::uint8_t SendBulkBuffer(const std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count);
    std::uint8_t USBStatus();

    // Text commands of the control export (README.md); 0 when understood.
    int Control(const std::string& command);
    long Counter(const std::string& name);
    void LastService(std::uint8_t out[8]);

private:
    SimInstrument();
    struct Fault {
        long remaining = 0;  // transfers left until the failing one; 0 = none
        std::uint8_t status = 0;
    };
    // Whether a send/receive goes through, and the status it answers.
    std::uint8_t Tick(Fault& f);
    // Counts one transfer towards an unplug; the instrument is gone from the
    // unplugging transfer on (until the next InitUSB).
    void TickUnplug();
    bool EnsureImage();
    void StartStream(int command, int number);
    void RenderBlock(long block, std::uint8_t* out);
    bool Persist();

    std::recursive_mutex mutex_;
    std::string path_;
    bool loaded_ = false, open_ = false;
    FlashImage image_;

    // Faults and their environment defaults.
    int initResult_ = 2;
    int status_ = -1;  // -1: 1 while open, else 0
    int writeReply_ = 2;
    Fault failSend_, failReceive_;
    long unplugIn_ = 0;  // transfers left until the instrument is pulled out; 0 = never
    std::map<std::string, long> counters_;
    std::uint8_t lastService_[8] = {};

    // The command in progress.
    int command_ = 0, number_ = 0;
    bool replied_ = false;
    std::uint8_t reply_ = 0;
    // Read stream: optional head page, then `blocks` blocks of blockBytes.
    Page head_{};
    bool hasHead_ = false;
    long blocks_ = 0, blockBytes_ = 0, pos_ = 0, cachedBlock_ = -1;
    std::vector<std::uint8_t> cache_;
    std::unique_ptr<AScanSynth> synth_;
    PageFacts facts_{};
    int liveReading_ = 0;
    ProbePlace probe_;  // where the array probe stands on the block
    ArrayCoupling coupling_;  // how each of its elements touches the block
};

}  // namespace tarnwire
