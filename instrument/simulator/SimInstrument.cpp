/*
 * Answers the transport calls from a command state machine whose state is shared by all of them
 * under one mutex. InitUSB must come first: it loads the flash image and opens the link that every
 * transfer tests. SendServiceBuffer then sets the command and number; read commands prepare a
 * stream that CheckBulkBuffer hands out piece by piece, while write commands need a
 * CheckServiceBuffer reply before SendBulkBuffer takes the page. Samples are rendered block by
 * block when the stream reaches them. Control and the environment variables set the faults, the
 * probe place and the element couplings that these steps use.
 */
#include "SimInstrument.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tarnwire {

namespace {

// Live readings run from 0 to 630 and then start over at 0.
constexpr int ReadingsPerAcquisition = 631;

// With any other status the transfer stops early and has no effect beyond the counters, so an
// injected fault can either fail a transfer or only change its answer.
bool PassesData(std::uint8_t status) { return status == 1 || status == 5 || status == 7 || status == 8; }

// "N" or "N:STATUS" from the environment.
void FaultFromEnv(const char* name, long& remaining, std::uint8_t& status) {
    const char* e = std::getenv(name);
    if (!e || !*e) return;
    char* end = nullptr;
    // "3:5" gives remaining 3 and status 5; plain "3" keeps the status the caller passed in. An
    // unset or empty variable changes neither.
    remaining = std::strtol(e, &end, 10);
    if (end && *end == ':') status = std::uint8_t(std::strtol(end + 1, nullptr, 10));
}

int IntFromEnv(const char* name, int def) {
    const char* e = std::getenv(name);
    if (!e || !*e) return def;
    return int(std::strtol(e, nullptr, 10));
}

// "X Y" or "X,Y" in millimetres; false unless both are finite numbers.
bool ParseProbe(const std::string& text, ProbePlace& p) {
    std::string t = text;
    for (char& c : t)
        if (c == ',') c = ' ';
    std::istringstream in(t);
    double x = 0, y = 0;
    std::string rest;
    // A third word makes the text invalid. The place is assigned only after all checks, so a
    // refused text leaves the probe where it was.
    if (!(in >> x >> y) || (in >> rest) || !std::isfinite(x) || !std::isfinite(y)) return false;
    p = {x, y};
    return true;
}

// One element's condition: "dead", "weak", "weak F", "good" or a coupling
// factor F from 0 to 1; false when the text is none of these.
bool ParseCondition(const std::string& text, double& coupling) {
    std::istringstream in(text);
    std::string word, rest;
    if (!(in >> word)) return false;
    double f = -1;
    if (word == "dead") f = 0.0;
    else if (word == "good") f = 1.0;
    else if (word == "weak") {
        f = WeakCoupling;
        // A bare "weak" makes this read fail, and the stream must be cleared: otherwise the check
        // for trailing text below would fail too and let leftovers through.
        if (double g; in >> g) f = g;
        else in.clear();
    } else {
        char* end = nullptr;
        f = std::strtod(word.c_str(), &end);
        // The whole word must be a number, so "0.5x" is refused.
        if (!end || *end) return false;
    }
    // Written as a negated range so that NaN, which strtod accepts, is refused as well.
    if ((in >> rest) || !(f >= 0.0 && f <= 1.0)) return false;
    coupling = f;
    return true;
}

// "N STATE" for one element (1..36).
bool ParseElement(const std::string& text, ArrayCoupling& c) {
    std::istringstream in(text);
    int element = 0;
    if (!(in >> element) || element < 1 || element > 36) return false;
    std::string rest;
    std::getline(in, rest);
    double f = 1.0;
    if (!ParseCondition(rest, f)) return false;
    // The element number itself is the index, with no shift to 0-based; the range check above
    // keeps it within 1 to 36.
    c.element[std::size_t(element)] = f;
    return true;
}

// "5:dead,8:weak,9:0.5" from the environment; entries that do not parse are skipped.
void CouplingFromEnv(const char* name, ArrayCoupling& c) {
    const char* e = std::getenv(name);
    if (!e || !*e) return;
    std::string item;
    std::istringstream in(e);
    while (std::getline(in, item, ',')) {
        // Turns "5:dead" into "5 dead", the form ParseElement reads.
        for (char& ch : item)
            if (ch == ':') ch = ' ';
        ParseElement(item, c);
    }
}

}  // namespace

SimInstrument& SimInstrument::Instance() {
    // Built on the first call, so the environment is read once per process; later changes go
    // through Control.
    static SimInstrument instance;
    return instance;
}

SimInstrument::SimInstrument() {
    initResult_ = IntFromEnv("CALDERIX_SIM_INIT_RESULT", 2);
    status_ = IntFromEnv("CALDERIX_SIM_STATUS", -1);
    writeReply_ = IntFromEnv("CALDERIX_SIM_WRITE_REPLY", 2);
    FaultFromEnv("CALDERIX_SIM_FAIL_SEND", failSend_.remaining, failSend_.status);
    FaultFromEnv("CALDERIX_SIM_FAIL_RECEIVE", failReceive_.remaining, failReceive_.status);
    unplugIn_ = IntFromEnv("CALDERIX_SIM_UNPLUG", 0);
    if (const char* e = std::getenv("CALDERIX_SIM_PROBE"); e && *e) ParseProbe(e, probe_);
    CouplingFromEnv("CALDERIX_SIM_ELEMENTS", coupling_);
}

// Loads once until InitUSB clears loaded_. When no image can be read, the demo image takes its
// place in memory, whether or not it could be saved.
bool SimInstrument::EnsureImage() {
    if (loaded_) return true;
    path_ = DefaultImagePath();
    if (!LoadImage(path_, image_)) {
        image_ = FlashImage::Demo();
        SaveImage(path_, image_);  // a read-only place still gives a working demo
    }
    loaded_ = true;
    return true;
}

bool SimInstrument::Persist() { return SaveImage(path_, image_); }

// One-shot countdown: with remaining 3, two calls answer 1, the third answers the fault status,
// and later calls answer 1 again.
std::uint8_t SimInstrument::Tick(Fault& f) {
    if (f.remaining <= 0) return 1;
    if (--f.remaining == 0) return f.status;
    return 1;
}

// Sends and receives share this count. The transfer functions call it before they test open_, so
// the unplugging transfer itself already answers 0.
void SimInstrument::TickUnplug() {
    if (unplugIn_ > 0 && --unplugIn_ == 0) open_ = false;
}

std::uint8_t SimInstrument::InitUSB() {
    std::lock_guard lock(mutex_);
    ++counters_["InitUSB"];
    loaded_ = false;  // pick up the image as it is now on disk
    EnsureImage();
    // Only results 2 and 4 open the link; with another result the later transfers answer 0.
    open_ = initResult_ == 2 || initResult_ == 4;
    command_ = 0;
    return std::uint8_t(initResult_);
}

void SimInstrument::CloseUSB() {
    std::lock_guard lock(mutex_);
    ++counters_["CloseUSB"];
    open_ = false;
    command_ = 0;
}

std::uint8_t SimInstrument::USBStatus() {
    std::lock_guard lock(mutex_);
    ++counters_["USBStatus"];
    // A forced status changes only this answer. Transfers go by open_ and carry on as before.
    if (status_ >= 0) return std::uint8_t(status_);
    return open_ ? 1 : 0;
}

void SimInstrument::StartStream(int command, int number) {
    hasHead_ = false;
    blocks_ = blockBytes_ = pos_ = 0;
    // Forces the first block to be rendered; otherwise block 0 of the previous record could be
    // served from the cache.
    cachedBlock_ = -1;
    synth_.reset();
    auto useRecord = [&](const Page& page) {
        head_ = page;
        hasHead_ = true;
        facts_ = PageFacts::From(page);
        synth_ = std::make_unique<AScanSynth>(facts_);
    };
    switch (command) {
    case 3:  // configuration N
        if (number <= 20) {
            head_ = image_.configs[std::size_t(number)];
        } else {
            // A configuration number above 20 reads like an erased page.
            head_.fill(0xFF);
        }
        hasHead_ = true;
        if (number == 0) liveReading_ = 0;  // an array acquisition starts here
        break;
    case 5:
        if (number == 0xFFFF) {  // live A-scan: the next reading of the array probe
            facts_ = PageFacts::From(image_.configs[0]);
            synth_ = std::make_unique<AScanSynth>(facts_);
            blocks_ = 1;
            // 2048 samples of two bytes. A live reading has no head page, so the stream starts
            // with samples.
            blockBytes_ = 4096;
        } else {
            useRecord(number < image_.AScanCount() && number < FlashImage::MaxAScans ? image_.ascans[std::size_t(number)]
                                                                                     : Page{});
            // The facts come from a zero page, but the head sent is all 0xFF, which RenderBlock
            // recognises as erased. The missing A-scan therefore still streams a head and one
            // block, all 0xFF.
            if (!(number < image_.AScanCount() && number < FlashImage::MaxAScans)) head_.fill(0xFF);
            blocks_ = 1;
            blockBytes_ = 4096;
        }
        break;
    case 7:
        head_ = image_.directory;
        hasHead_ = true;
        break;
    case 9:
    case 10: {
        const bool band = command == 9;
        const bool stored = number < (band ? image_.BandCount() : image_.MapCount()) &&
                            number < (band ? FlashImage::MaxBands : FlashImage::MaxMaps);
        Page page;
        if (stored)
            page = band ? image_.bands[std::size_t(number)] : image_.maps[std::size_t(number)];
        else
            page.fill(0xFF);
        useRecord(page);
        blockBytes_ = long(PagesPerAScan(facts_.pixelLength)) * 256;
        // A missing band or map sends its erased head page and no blocks. For a stored band,
        // bandLast is an index, hence the 1 added to get the count.
        if (!stored)
            blocks_ = 0;
        else if (band)
            blocks_ = facts_.bandLast + 1L;
        else
            blocks_ = long(facts_.mapRows) * facts_.mapCols;
        break;
    }
    default:
        break;
    }
}

void SimInstrument::RenderBlock(long block, std::uint8_t* out) {
    const std::size_t bytes = std::size_t(blockBytes_);
    if (command_ == 5 && number_ == 0xFFFF) {
        const int reading = liveReading_;
        // Rendering a live block moves on to the next reading, so each block must be rendered just
        // once; the cache in CheckBulkBuffer sees to that.
        liveReading_ = (liveReading_ + 1) % ReadingsPerAcquisition;
        synth_->Render(LiveEchoes(reading, facts_, probe_, coupling_), 0x5EED0000u + std::uint32_t(reading), 2048, out, bytes, false);
        return;
    }
    if (hasHead_ && head_[0] == 0xFF && head_[2] == 0xFF) {  // erased flash
        std::fill(out, out + bytes, std::uint8_t{0xFF});
        return;
    }
    // Two bytes per sample: a 4096-byte block holds at most 2048 samples, even if the page claims
    // more.
    const int samples = std::min<int>(facts_.pixelLength, int(bytes / 2));
    switch (command_) {
    case 5:
        synth_->Render(StoredAScanEchoes(number_, facts_), 0xA5C00000u + std::uint32_t(number_), samples, out, bytes);
        break;
    case 9:
        // The seed is built from band number and block, so a repeated read starts from the same
        // seed: band 2, block 3 gives 0xB0020003.
        synth_->Render(BandEchoes(BandScene(image_.bandScenes[std::size_t(number_)]), int(block), facts_),
                       0xB0000000u + std::uint32_t(number_ << 16) + std::uint32_t(block), samples, out, bytes);
        break;
    case 10: {
        // Blocks run row by row: with 5 columns, block 13 is row 2, column 3. The lower bound of 1
        // avoids a division by zero.
        const int row = int(block / std::max(facts_.mapCols, 1)), col = int(block % std::max(facts_.mapCols, 1));
        synth_->Render(MapEchoes(MapScene(image_.mapScenes[std::size_t(number_)]), row, col, facts_),
                       0xC0000000u + std::uint32_t(number_ << 20) + std::uint32_t(block), samples, out, bytes);
        break;
    }
    default:
        std::fill(out, out + bytes, std::uint8_t{0});
    }
}

std::uint8_t SimInstrument::SendServiceBuffer(std::uint8_t* buffer) {
    std::lock_guard lock(mutex_);
    ++counters_["SendServiceBuffer"];
    if (!buffer) return 0;
    // Kept before the fault and link checks, so LastService also shows buffers that were refused.
    std::memcpy(lastService_, buffer, 8);
    TickUnplug();
    const std::uint8_t st = Tick(failSend_);
    if (!open_ || !PassesData(st)) return open_ ? st : 0;
    command_ = buffer[0];
    // High byte first: bytes 1 and 2 holding 0x01 and 0x02 give 258, and two 0xFF bytes select the
    // live A-scan.
    number_ = buffer[1] << 8 | buffer[2];
    replied_ = false;
    switch (command_) {
    case 1:
        // Numbers above 20 get reply 0. SendBulkBuffer requires reply 2, so this also keeps its
        // index into configs in range.
        reply_ = number_ <= 20 ? std::uint8_t(writeReply_) : 0;
        break;
    case 8:
        reply_ = std::uint8_t(writeReply_);
        break;
    case 3:
    case 5:
    case 7:
    case 9:
    case 10:
        StartStream(command_, number_);
        break;
    default:
        command_ = 0;  // unknown command: nothing follows
        break;
    }
    return st;
}

std::uint8_t SimInstrument::CheckServiceBuffer(std::uint8_t* buffer) {
    std::lock_guard lock(mutex_);
    ++counters_["CheckServiceBuffer"];
    if (!buffer) return 0;
    TickUnplug();
    const std::uint8_t st = Tick(failReceive_);
    if (!open_ || !PassesData(st)) return open_ ? st : 0;
    std::memset(buffer, 0, 8);
    // Only the write commands carry a reply; after a read command the whole buffer is zero.
    buffer[0] = (command_ == 1 || command_ == 8) ? reply_ : 0;
    replied_ = true;
    return st;
}

std::uint8_t SimInstrument::CheckBulkBuffer(std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count) {
    std::lock_guard lock(mutex_);
    ++counters_["CheckBulkBuffer"];
    // Widened to 64 bits because lastIndex + 1 would wrap to 0 for the largest 32-bit value.
    if (!data || std::uint64_t(count) > std::uint64_t(lastIndex) + 1) return 0;  // would overrun the buffer
    TickUnplug();
    const std::uint8_t st = Tick(failReceive_);
    if (!open_ || !PassesData(st)) return open_ ? st : 0;
    const long total = (hasHead_ ? 256 : 0) + blocks_ * blockBytes_;
    // A request that reaches past the end is refused whole and the position stays. After a
    // configuration's 256 bytes, the next non-empty request answers 0.
    if (pos_ + long(count) > total) return 0;  // nothing more to send
    long done = 0;
    // One request may cross from the head page into the blocks, or from one block into the next.
    while (done < count) {
        if (hasHead_ && pos_ < 256) {
            const long n = std::min<long>(256 - pos_, count - done);
            std::memcpy(data + done, head_.data() + pos_, std::size_t(n));
            pos_ += n;
            done += n;
            continue;
        }
        const long rel = pos_ - (hasHead_ ? 256 : 0);
        // blockBytes_ cannot be 0 here, because the total would then end with the head page. With
        // a head and 4096-byte blocks, position 4400 is byte 48 of block 1.
        const long block = rel / blockBytes_, at = rel % blockBytes_;
        // A block fetched in several packets is rendered once and then copied from the cache.
        if (block != cachedBlock_) {
            cache_.resize(std::size_t(blockBytes_));
            RenderBlock(block, cache_.data());
            cachedBlock_ = block;
        }
        const long n = std::min<long>(blockBytes_ - at, count - done);
        std::memcpy(data + done, cache_.data() + at, std::size_t(n));
        pos_ += n;
        done += n;
    }
    return st;
}

std::uint8_t SimInstrument::SendBulkBuffer(const std::uint8_t* data, std::uint32_t lastIndex, std::uint16_t count) {
    std::lock_guard lock(mutex_);
    ++counters_["SendBulkBuffer"];
    if (!data || std::uint64_t(count) > std::uint64_t(lastIndex) + 1) return 0;
    TickUnplug();
    const std::uint8_t st = Tick(failSend_);
    if (!open_ || !PassesData(st)) return open_ ? st : 0;
    // A page is taken only after the instrument said it is ready for it.
    if (count < 256 || !replied_ || reply_ != 2 || (command_ != 1 && command_ != 8)) return 0;
    Page page;
    // Only the first 256 bytes are used, even when count is larger.
    std::memcpy(page.data(), data, 256);
    if (command_ == 1)
        image_.configs[std::size_t(number_)] = page;
    else
        image_.directory = page;
    // Each page needs its own service buffer and reply. The command ends even if saving fails, and
    // the page then stays in memory.
    command_ = 0;
    return Persist() ? st : 0;
}

// Answers 0 when the command was carried out, 1 when it was not understood and 2 when the image
// could not be saved.
int SimInstrument::Control(const std::string& command) {
    std::lock_guard lock(mutex_);
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    // The probe and element commands take free text, so they are handled before the numbers are
    // read below.
    if (verb == "probe") {
        std::string rest;
        std::getline(in, rest);
        return ParseProbe(rest, probe_) ? 0 : 1;
    }
    if (verb == "element") {
        std::string rest;
        std::getline(in, rest);
        return ParseElement(rest, coupling_) ? 0 : 1;
    }
    if (verb == "elements") {
        std::string rest;
        in >> rest;
        if (rest != "good") return 1;
        coupling_ = ArrayCoupling{};
        return 0;
    }
    long a = 0, b = 0;
    const bool hasA = bool(in >> a);
    // A missing second number counts as 0, so "fail-send 3" makes the third send answer status 0.
    if (!(in >> b)) b = 0;
    if (verb == "init-result" && hasA) {
        initResult_ = int(a);
    } else if (verb == "status") {
        status_ = hasA ? int(a) : -1;
    } else if (verb == "write-reply" && hasA) {
        writeReply_ = int(a);
    } else if (verb == "fail-send" && hasA) {
        failSend_ = {a, std::uint8_t(b)};
    } else if (verb == "fail-receive" && hasA) {
        failReceive_ = {a, std::uint8_t(b)};
    } else if (verb == "unplug" && hasA) {
        unplugIn_ = a;
    } else if (verb == "clear-faults") {
        // Probe place, element couplings, counters and image are left as they are.
        unplugIn_ = 0;
        initResult_ = 2;
        status_ = -1;
        writeReply_ = 2;
        failSend_ = failReceive_ = {};
    } else if (verb == "reset-counters") {
        counters_.clear();
    } else if (verb == "reset-image") {
        // Needed even though the image is replaced next: it sets the path that Persist writes to.
        EnsureImage();
        image_ = FlashImage::Demo();
        if (!Persist()) return 2;
    } else if (verb == "band-last" && hasA && a >= 0 && a < FlashImage::MaxBands) {
        // A damaged band: its page says BAND_LAST_ASCAN = b.
        EnsureImage();
        // Low byte first: 300 is stored as 44 and 1.
        image_.bands[std::size_t(a)][51] = std::uint8_t(b);
        image_.bands[std::size_t(a)][52] = std::uint8_t(b >> 8);
        if (!Persist()) return 2;
    } else if (verb == "live-reading" && hasA) {
        liveReading_ = int(a % ReadingsPerAcquisition);
    } else {
        return 1;
    }
    return 0;
}

long SimInstrument::Counter(const std::string& name) {
    std::lock_guard lock(mutex_);
    // Not a call count but the number of the live reading that will be rendered next.
    if (name == "live-reading") return liveReading_;
    // Looked up with find, so asking for an unknown name adds no entry to the map.
    auto it = counters_.find(name);
    return it == counters_.end() ? 0 : it->second;
}

void SimInstrument::LastService(std::uint8_t out[8]) {
    std::lock_guard lock(mutex_);
    // Eight zero bytes until a first service buffer has been sent; the caller provides room for
    // all eight.
    std::memcpy(out, lastService_, 8);
}

}  // namespace tarnwire
