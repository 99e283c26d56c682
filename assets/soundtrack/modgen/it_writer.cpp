/*
 * Serialises a module into the bytes of an .it file. The limits are checked first, because the
 * later steps index and narrow values without testing them again. The grid is then cut into packed
 * patterns, since the song header needs their number and the order list. After the header come an
 * offset table, the instruments, room for the sample headers, the patterns and finally the sample
 * data. Offsets that are not known when their place is reached are reserved as zeros and patched
 * later, so the order of the steps is also the layout of the file.
 */
#include "assets/soundtrack/modgen/it_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr uint16_t trackerVersion = 0x0214;
constexpr size_t headerSize = 192;
constexpr size_t instrumentSize = 554;
constexpr size_t sampleHeaderSize = 80;
constexpr uint8_t orderEnd = 255;

// A little-endian byte buffer with fixed-offset patching.
class Bytes {
public:
    size_t size() const { return data_.size(); }
    // Keeps the low byte only, which lets u16 and u32 pass shifted values without masking and lets
    // a negative char or int8_t keep its bit pattern.
    void u8(uint32_t v) { data_.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v);
        u16(v >> 16);
    }
    void text(const std::string& s, size_t width)
    { // zero-padded, always zero-terminated
        // The last byte is zero even for a long string, so a 26-byte field holds at most 25
        // characters and the rest is cut off.
        for (size_t i = 0; i < width; ++i) u8(i + 1 < width && i < s.size() ? s[i] : 0);
    }
    void zeros(size_t n) { data_.insert(data_.end(), n, 0); }
    void append(const std::vector<uint8_t>& more) { data_.insert(data_.end(), more.begin(), more.end()); }
    void patch32(size_t at, uint32_t v)
    {
        // Overwrites bytes that are already in the buffer and does not grow it, so the place must
        // have been reserved first, as writeItModule does with zeros.
        for (int i = 0; i < 4; ++i) data_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // Moves the storage out and leaves this buffer empty, so it comes last.
    std::vector<uint8_t> take() { return std::move(data_); }

private:
    std::vector<uint8_t> data_;
};

// Writes a fixed block of 82 bytes: 6 bytes of settings, room for 25 nodes of 3 bytes, and one
// spare byte. flatValue is used only when the envelope has no nodes.
void writeEnvelope(Bytes& out, const ItEnvelope& envelope, int8_t flatValue)
{
    size_t start = out.size();
    if (envelope.nodes.empty()) {
        // Off, with the two-node flat default trackers keep.
        out.u8(0);
        out.u8(2);
        out.u8(0);
        out.u8(0);
        out.u8(0);
        out.u8(0);
        out.u8(static_cast<uint8_t>(flatValue));
        out.u16(0);
        out.u8(static_cast<uint8_t>(flatValue));
        out.u16(100);
    } else {
        bool sustain = envelope.sustainBegin >= 0;
        // Bit 1 switches the envelope on and bit 4 its sustain loop, so a sustained envelope gets
        // 5. A sustainBegin of -1 means no loop, and the indices are then written as 0.
        out.u8(1 | (sustain ? 4 : 0));
        out.u8(static_cast<uint8_t>(envelope.nodes.size()));
        out.u8(0);
        out.u8(0);
        out.u8(sustain ? envelope.sustainBegin : 0);
        out.u8(sustain ? envelope.sustainEnd : 0);
        for (const ItEnvelopeNode& node : envelope.nodes) {
            out.u8(static_cast<uint8_t>(node.value));
            out.u16(node.tick);
        }
    }
    // The unused node places are filled with zeros. More than 25 nodes would make this unsigned
    // difference wrap round to a huge count; checkLimits refuses them beforehand.
    out.zeros(start + 82 - out.size());
}

void writeInstrument(Bytes& out, const ItInstrument& instrument)
{
    size_t start = out.size();
    out.u8('I');
    out.u8('M');
    out.u8('P');
    out.u8('I');
    out.zeros(12); // DOS file name
    out.u8(0);
    out.u8(instrument.newNoteAction);
    out.u8(0);
    out.u8(0); // duplicate check: off
    out.u16(instrument.fadeOut);
    out.u8(0);
    out.u8(60); // pitch-pan separation, centre
    out.u8(instrument.globalVolume);
    // Bit 128 tells the player to ignore the instrument's pan, so the channel's own pan holds; the
    // 32 beneath it is the centre.
    out.u8(instrument.defaultPan >= 0 ? static_cast<uint8_t>(instrument.defaultPan) : 32 | 128);
    out.u8(0);
    out.u8(0); // random volume, random pan
    out.u16(trackerVersion);
    out.u8(1);
    out.u8(0); // sample count, reserved
    out.text(instrument.name, 26);
    out.u8(0);
    out.u8(0); // no filter
    out.u8(0);
    out.u8(255);
    out.u16(0xFFFF); // no MIDI
    // The keyboard table has a note and a sample for each key. Mapping every note to itself plays
    // the one sample untransposed over the whole range.
    for (int note = 0; note < 120; ++note) {
        out.u8(note);
        out.u8(instrument.sample);
    }
    writeEnvelope(out, instrument.volumeEnvelope, 64);
    writeEnvelope(out, ItEnvelope{}, 0); // panning
    writeEnvelope(out, ItEnvelope{}, 0); // pitch
    // The fields above take 304 bytes and the three envelopes 246, so 4 bytes of padding complete
    // the 554. The total has to hold because the format gives instruments a fixed size.
    out.zeros(start + instrumentSize - out.size());
}

// dataOffset is the absolute position of the sample's data in the file, so this can run only when
// everything before that data has its final size.
void writeSampleHeader(Bytes& out, const ItSample& sample, uint32_t dataOffset)
{
    size_t start = out.size();
    out.u8('I');
    out.u8('M');
    out.u8('P');
    out.u8('S');
    out.zeros(12);
    out.u8(0);
    out.u8(sample.globalVolume);
    // Bit 1 says that data is present, 2 that it is 16-bit, 16 that it loops and 64 that the loop
    // runs back and forth. A plain looped 16-bit sample gets 1 + 2 + 16 = 19. pingPong without
    // loop has no effect.
    uint8_t flags =
        1 | (sample.sixteenBit ? 2 : 0) | (sample.loop ? 16 : 0) | (sample.loop && sample.pingPong ? 64 : 0);
    out.u8(flags);
    out.u8(sample.defaultVolume);
    out.text(sample.name, 26);
    out.u8(1);  // signed samples
    out.u8(32); // default pan, not used
    // Length and loop points count samples, not bytes, so they are the same for both stored
    // widths.
    out.u32(static_cast<uint32_t>(sample.data.size()));
    out.u32(sample.loop ? sample.loopBegin : 0);
    out.u32(sample.loop ? sample.loopEnd : 0);
    out.u32(sample.c5Speed);
    out.u32(0);
    out.u32(0); // no sustain loop
    out.u32(dataOffset);
    out.zeros(start + sampleHeaderSize - out.size());
}

std::vector<uint8_t> sampleBytes(const ItSample& sample)
{
    Bytes out;
    for (int16_t value : sample.data) {
        if (sample.sixteenBit)
            out.u16(static_cast<uint16_t>(value));
        else
            out.u8(static_cast<uint8_t>(static_cast<int8_t>(value >> 8)));
    }
    return out.take();
}

// One pattern's packed rows (without its 8-byte header), using the format's per-channel memory
// of the last mask and values.
std::vector<uint8_t> packRows(const ItModule& module, size_t firstRow, size_t rowCount)
{
    Bytes out;
    // The memory starts afresh for each pattern, so a pattern decodes on its own wherever the
    // order list plays it, and equal stretches of the grid pack to equal bytes. The -1 matches no
    // mask, so a channel's first cell writes its mask out.
    std::vector<int> lastMask(module.channelCount, -1);
    std::vector<ItCell> last(module.channelCount);
    std::vector<uint8_t> known(module.channelCount, 0); // bit per field: a last value exists
    for (size_t row = firstRow; row < firstRow + rowCount; ++row) {
        for (uint8_t channel = 0; channel < module.channelCount; ++channel) {
            const ItCell& cell = module.grid[row][channel];
            // A cell without content costs no bytes and leaves the channel's memory as it was. A
            // parameter without a command counts as empty.
            if (cell.empty()) continue;
            ItCell& previous = last[channel];
            uint8_t mask = 0;
            auto field = [&](bool present, bool same, uint8_t bit) {
                if (!present) return;
                // The low four bits announce a value that follows; the same bits shifted up by
                // four tell the player to reuse the channel's last one. Reuse needs the known bit,
                // because the defaults in last were never sent to the player.
                if ((known[channel] & bit) && same)
                    mask |= bit << 4;
                else
                    mask |= bit;
            };
            field(cell.note != noteNone, cell.note == previous.note, 1);
            field(cell.instrument != instrumentNone, cell.instrument == previous.instrument, 2);
            field(cell.volume != volumeNone, cell.volume == previous.volume, 4);
            field(cell.command != 0, cell.command == previous.command && cell.parameter == previous.parameter,
                  8);
            // The channel is stored as 1 to 64 because 0 ends the row, and bit 0x80 says that a
            // new mask follows. If channel 0 holds note 60 with instrument 1 in three rows
            // running, they pack as 81 03 3C 01, then 81 30, then 01 in hex, with a 0 after each
            // row.
            if (mask == lastMask[channel]) {
                out.u8(channel + 1);
            } else {
                out.u8((channel + 1) | 0x80);
                out.u8(mask);
                lastMask[channel] = mask;
            }
            if (mask & 1) {
                out.u8(cell.note);
                previous.note = cell.note;
            }
            if (mask & 2) {
                out.u8(cell.instrument);
                previous.instrument = cell.instrument;
            }
            if (mask & 4) {
                out.u8(cell.volume);
                previous.volume = cell.volume;
            }
            if (mask & 8) {
                out.u8(cell.command);
                out.u8(cell.parameter);
                previous.command = cell.command;
                previous.parameter = cell.parameter;
            }
            // Only fields written out in full become known; a reused field was known already.
            known[channel] |= mask & 15;
        }
        out.u8(0);
    }
    return out.take();
}

// Refuses what the format cannot hold instead of writing a file that players misread.
void checkLimits(const ItModule& module)
{
    // Throws, so the first breach ends the export before a byte is produced.
    auto refuse = [](const std::string& what) { throw std::invalid_argument("module: " + what); };
    if (module.channelCount < 1 || module.channelCount > 64) refuse("1 to 64 channels");
    if (module.channelPan.size() != module.channelCount || module.channelVolume.size() != module.channelCount)
        refuse("a pan and a volume per channel");
    if (module.speed == 0 || module.tempo < 32) refuse("speed 1 or more, tempo 32 or more");
    if (module.samples.size() > 99 || module.instruments.size() > 99)
        refuse("at most 99 samples and instruments");
    for (const ItSample& sample : module.samples) {
        // loopEnd is one past the last looped sample, so it may equal the sample's length. A
        // sample that does not loop is not tested, as its loop points are written as 0.
        if (sample.loop && (sample.loopBegin >= sample.loopEnd || sample.loopEnd > sample.data.size()))
            refuse("sample " + sample.name + ": loop outside the sample");
    }
    for (const ItInstrument& instrument : module.instruments) {
        if (instrument.sample < 1 || instrument.sample > module.samples.size())
            refuse("instrument " + instrument.name + ": no such sample");
        const ItEnvelope& envelope = instrument.volumeEnvelope;
        if (envelope.nodes.size() > 25) refuse("instrument " + instrument.name + ": more than 25 nodes");
        for (size_t i = 1; i < envelope.nodes.size(); ++i) {
            if (envelope.nodes[i].tick <= envelope.nodes[i - 1].tick)
                refuse("instrument " + instrument.name + ": envelope ticks must rise");
        }
        // Without nodes this is -1, so an envelope that is off passes only with its sustain
        // indices at -1 too.
        int last = static_cast<int>(envelope.nodes.size()) - 1;
        if (envelope.sustainBegin > envelope.sustainEnd || envelope.sustainEnd > last)
            refuse("instrument " + instrument.name + ": sustain loop outside the envelope");
    }
    for (size_t row = 0; row < module.grid.size(); ++row) {
        // packRows indexes every row by channel up to channelCount, so a shorter row would be read
        // past its end.
        if (module.grid[row].size() != module.channelCount)
            refuse("row " + std::to_string(row) + ": channels");
        for (const ItCell& cell : module.grid[row]) {
            bool note = cell.note < 120 || cell.note == noteNone || cell.note == noteOff ||
                        cell.note == noteCut || cell.note == noteFade;
            if (!note || cell.instrument > module.instruments.size() ||
                (cell.volume > 64 && cell.volume != volumeNone) || cell.command > 26)
                refuse("row " + std::to_string(row) + ": a cell the format cannot hold");
        }
    }
}

// The grid cut into patterns of itRowsPerPattern rows, identical ones stored once, and the order
// list that plays them back in grid order, ended by its marker.
struct PatternSet {
    std::vector<std::vector<uint8_t>> packed;  // each pattern's packed rows
    std::vector<uint16_t> rows;                // each pattern's row count
    std::vector<uint8_t> orders;
};

PatternSet cutPatterns(const ItModule& module)
{
    PatternSet set;
    for (size_t first = 0; first < module.grid.size(); first += itRowsPerPattern) {
        // The last pattern may be shorter than the others; its row count is stored with it.
        size_t rows = std::min<size_t>(itRowsPerPattern, module.grid.size() - first);
        std::vector<uint8_t> packed = packRows(module, first, rows);
        size_t index = 0;
        while (index < set.packed.size() && !(set.rows[index] == rows && set.packed[index] == packed)) ++index;
        // The search stops at the first equal pattern, or at the end when there is none. Stretches
        // A, B, A store two patterns and give the orders 0, 1, 0, followed by the end marker 255.
        if (index == set.packed.size()) {
            set.packed.push_back(std::move(packed));
            set.rows.push_back(static_cast<uint16_t>(rows));
        }
        set.orders.push_back(static_cast<uint8_t>(index));
    }
    // Order values 200 and up are markers, and the list itself ends with one.
    if (set.packed.size() > 200 || set.orders.size() > 255)
        throw std::invalid_argument("module: too many patterns");
    for (const std::vector<uint8_t>& packed : set.packed) {
        // The packed length goes into a 16-bit field of the pattern header.
        if (packed.size() > 0xFFFF) throw std::invalid_argument("module: a pattern too large");
    }
    set.orders.push_back(orderEnd);
    return set;
}

// The song header: name, counts, flags, the song's volumes and speed, the 64 channels' pans and
// volumes, and the order list.
void writeSongHeader(Bytes& out, const ItModule& module, const PatternSet& patterns)
{
    out.u8('I');
    out.u8('M');
    out.u8('P');
    out.u8('M');
    out.text(module.name, 26);
    out.u8(4);
    out.u8(16); // row highlights: beat, bar
    // The count includes the end marker that cutPatterns appended.
    out.u16(static_cast<uint16_t>(patterns.orders.size()));
    out.u16(static_cast<uint16_t>(module.instruments.size()));
    out.u16(static_cast<uint16_t>(module.samples.size()));
    out.u16(static_cast<uint16_t>(patterns.packed.size()));
    out.u16(trackerVersion);
    out.u16(trackerVersion);
    out.u16(1 | 4 | 8); // stereo, instruments, linear slides
    out.u16(0);
    out.u8(module.globalVolume);
    out.u8(module.mixVolume);
    out.u8(module.speed);
    out.u8(module.tempo);
    out.u8(128); // panning separation
    out.u8(0);
    out.u16(0);
    out.u32(0); // no message
    out.u32(0);
    // The format has places for 64 channels whatever the song uses. Adding 128 to the pan marks
    // the unused ones as disabled.
    for (int channel = 0; channel < 64; ++channel)
        out.u8(channel < module.channelCount ? module.channelPan[channel] : 32 | 128);
    for (int channel = 0; channel < 64; ++channel)
        out.u8(channel < module.channelCount ? module.channelVolume[channel] : 64);
    // The fixed part before this is 192 bytes long, so the order list starts at byte 192 and the
    // offset table right after it.
    for (uint8_t order : patterns.orders) out.u8(order);
}

// Fills the sample headers that were held at sampleHeaders with their real offsets, now that
// everything before the sample data is laid out, and appends the sample data.
void appendSamples(std::vector<uint8_t>& bytes, size_t sampleHeaders, const ItModule& module)
{
    Bytes headers;
    size_t dataOffset = bytes.size();
    std::vector<uint8_t> data;
    for (const ItSample& sample : module.samples) {
        // data holds the samples before this one, so its size added to dataOffset is where this
        // one starts. The header has to be written before the sample's own bytes are added.
        writeSampleHeader(headers, sample, static_cast<uint32_t>(dataOffset + data.size()));
        std::vector<uint8_t> pcm = sampleBytes(sample);
        data.insert(data.end(), pcm.begin(), pcm.end());
    }
    std::vector<uint8_t> headerBytes = headers.take();
    // Overwrites the zeros that writeItModule reserved. This fits exactly because both sides use
    // sampleHeaderSize bytes a sample.
    std::copy(headerBytes.begin(), headerBytes.end(), bytes.begin() + sampleHeaders);
    bytes.insert(bytes.end(), data.begin(), data.end());
}

} // namespace

std::vector<uint8_t> writeItModule(const ItModule& module)
{
    checkLimits(module);
    const PatternSet patterns = cutPatterns(module);
    Bytes out;
    writeSongHeader(out, module, patterns);

    // The offset table, filled in as the instruments, sample headers and patterns are laid out.
    size_t nextOffset = out.size();
    // One 4-byte entry each for the instruments, samples and patterns, in that order. setOffset
    // fills them from front to back, so the loops below must keep the same order.
    out.zeros(4 * (module.instruments.size() + module.samples.size() + patterns.packed.size()));
    auto setOffset = [&](uint32_t value) {
        out.patch32(nextOffset, value);
        nextOffset += 4;
    };
    for (const ItInstrument& instrument : module.instruments) {
        // The offset is taken before the item is written, while the buffer's size is still the
        // item's start. With 3 order bytes, one instrument, one sample and two patterns, the table
        // covers bytes 195 to 210, the instrument starts at 211, the sample header at 765 and the
        // first pattern at 845.
        setOffset(static_cast<uint32_t>(out.size()));
        writeInstrument(out, instrument);
    }
    // Sample data follows the patterns; its offsets are known once the patterns are laid out.
    size_t sampleHeaders = out.size();
    for (size_t i = 0; i < module.samples.size(); ++i) {
        setOffset(static_cast<uint32_t>(out.size()));
        out.zeros(sampleHeaderSize);
    }
    for (size_t i = 0; i < patterns.packed.size(); ++i) {
        setOffset(static_cast<uint32_t>(out.size()));
        // The length counts the packed rows alone, without the 8 bytes of this header.
        out.u16(static_cast<uint16_t>(patterns.packed[i].size()));
        out.u16(patterns.rows[i]);
        out.u32(0);
        out.append(patterns.packed[i]);
    }
    std::vector<uint8_t> bytes = out.take();
    appendSamples(bytes, sampleHeaders, module);
    return bytes;
}
