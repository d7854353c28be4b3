// sound_wav.cpp -- the sound files: RIFF, fmt and data checked strictly, then the samples read
#include "gamelib/sound_wav.h"

#include "gamelib/data_file.h"
#include "gamelib/mixer.h"

namespace wav {

namespace {

constexpr int PCM = 1;
constexpr std::uint32_t FASTER_RATE = 2 * mixer::RATE;  // the other rate taken, halved on reading
// Of 16-bit samples, at the faster rate: the longest file.
constexpr std::uint32_t MAX_DATA = MAX_SECONDS * FASTER_RATE * 2;
// The data, its header and room for a few small chunks beside it.
constexpr long long MAX_FILE_BYTES = MAX_DATA + 4096;

// Reads size bytes, at most four, as an unsigned little-endian number. It checks no bounds, so the
// caller must know that they lie inside bytes. The bytes 22 56 (hex) give 0x5622, which is 22,050.
std::uint32_t little(const std::string &bytes, std::size_t at, int size)
{
    std::uint32_t value = 0;
    // From the last byte down, since that one weighs most. Without the cast to unsigned char, a
    // byte above 127 could be negative and overwrite the upper bits.
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// A chunk as a reason names it: by its id where that is text, else by where it starts.
std::string chunkName(const std::string &id, std::size_t at)
{
    // The id comes straight from the file, so control characters and bytes outside ASCII are kept
    // out of the message.
    for (char c : id)
        if (c < ' ' || c > '~')
            return "the chunk " + std::to_string(at) + " bytes in";
    return "its " + id + " chunk";
}

// The fmt chunk's body: what the game plays, and nothing else.
bool checkFormat(const std::string &bytes, std::size_t at, std::uint32_t size, std::uint32_t &rate,
                 std::string &reason)
{
    // The fields read below reach up to byte 16 of the body. A longer chunk is accepted and its
    // extra bytes are ignored.
    if (size < 16) {
        reason = "its fmt chunk is " + std::to_string(size) + " bytes, too short";
        return false;
    }
    std::uint32_t format = little(bytes, at, 2), channels = little(bytes, at + 2, 2);
    rate = little(bytes, at + 4, 4);
    std::uint32_t byteRate = little(bytes, at + 8, 4), blockAlign = little(bytes, at + 12, 2);
    std::uint32_t bits = little(bytes, at + 14, 2);
    // The first mismatch gives the reason. The rate is tested before the byte rate, so rate * 2
    // cannot overflow there.
    if (format != PCM)
        reason = "it is not plain PCM (format " + std::to_string(format) + ")";
    else if (channels != 1)
        reason = "it has " + std::to_string(channels) + " channels; the game plays mono sounds";
    else if (bits != 16)
        reason = "it has " + std::to_string(bits) + "-bit samples; the game plays 16-bit sounds";
    else if (rate != mixer::RATE && rate != FASTER_RATE)
        reason = "its rate is " + std::to_string(rate) + " Hz; the game plays " +
                 std::to_string(mixer::RATE) + " or " + std::to_string(FASTER_RATE) + " Hz";
    else if (blockAlign != 2 || byteRate != rate * 2)
        reason = "its fmt chunk does not agree with itself (bytes a second, bytes a sample)";
    // Relies on reason being empty on entry, which decode sees to.
    return reason.empty();
}

void readSamples(const std::string &bytes, std::size_t at, std::uint32_t size, std::uint32_t rate,
                 std::vector<std::int16_t> &samples)
{
    std::size_t count = size / 2;
    int step = rate == FASTER_RATE ? 2 : 1;
    samples.clear();
    samples.reserve(count / static_cast<std::size_t>(step));
    // At the faster rate an odd last sample is dropped: with 5 samples, i takes 0 and 2, and two
    // samples come out.
    for (std::size_t i = 0; i + static_cast<std::size_t>(step) <= count; i += step) {
        // Two 16-bit samples can add up to more than 16 bits hold; their average fits again.
        std::int32_t sum = 0;
        for (int k = 0; k < step; ++k)
            sum += static_cast<std::int16_t>(little(bytes, at + 2 * (i + k), 2));
        samples.push_back(static_cast<std::int16_t>(sum / step));
    }
}

}  // namespace

// Walks the chunks in file order and returns at the first data chunk, so anything after it goes
// unread. samples is left as it was unless that chunk passes its checks.
bool decode(const std::string &bytes, std::vector<std::int16_t> &samples, std::string &reason)
{
    reason.clear();
    // The length is tested first, which also keeps size() - 8 below from wrapping round.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        reason = "not a WAV file";
        return false;
    }
    if (little(bytes, 4, 4) != bytes.size() - 8) {
        reason = "its RIFF header claims " + std::to_string(little(bytes, 4, 4)) +
                 " bytes, but the file holds " + std::to_string(bytes.size() - 8);
        return false;
    }
    std::uint32_t rate = 0;
    bool formatSeen = false;
    // The padding can carry at one past the end, when an odd last chunk lacks its pad byte; the
    // loop then simply stops.
    for (std::size_t at = 12; at < bytes.size();) {
        if (bytes.size() - at < 8) {
            reason = "the file is cut short inside a chunk's header, " + std::to_string(at) +
                     " bytes in";
            return false;
        }
        std::string id = bytes.substr(at, 4);
        std::uint32_t size = little(bytes, at + 4, 4);
        // Compared with what remains, not by adding size to at, which could overflow where size_t
        // has 32 bits. The header check above keeps the subtraction from wrapping.
        if (size > bytes.size() - at - 8) {
            reason = chunkName(id, at) + " claims " + std::to_string(size) +
                     " bytes, more than the file holds";
            return false;
        }
        std::size_t body = at + 8;
        if (id == "fmt ") {
            if (formatSeen) {
                reason = "it has two fmt chunks";
                return false;
            }
            if (!checkFormat(bytes, body, size, rate, reason))
                return false;
            formatSeen = true;
        } else if (id == "data") {
            // The format must come first because the length limit and the reading both depend on
            // rate: ten seconds are 441,000 bytes at 22,050 Hz and 882,000 at 44,100 Hz.
            if (!formatSeen)
                reason = "its data comes before its fmt chunk";
            else if (size == 0 || size % 2 != 0)
                reason = "its data holds " + std::to_string(size) + " bytes, no whole samples";
            else if (size > MAX_SECONDS * rate * 2)
                reason = "it lasts longer than " + std::to_string(MAX_SECONDS) +
                         " seconds, far longer than any sound of the game";
            if (!reason.empty())
                return false;
            readSamples(bytes, body, size, rate, samples);
            // Two bytes of data at the faster rate pass the checks above but hold only half a
            // pair.
            if (samples.empty())
                reason = "its one sample at " + std::to_string(rate) + " Hz makes none at " +
                         std::to_string(mixer::RATE) + " Hz: there is no sound in it";
            return reason.empty();
        }
        // Chunks are padded to an even size.
        at = body + size + (size % 2);
    }
    reason = formatSeen ? "it has no data chunk" : "it has no fmt chunk";
    return false;
}

std::vector<std::int16_t> load(const CL_String &file)
{
    const CL_String name = "Cannot load sound \"" + file + "\": ";
    const std::string bytes = readDataFile(file, name, "sound", "sounds", MAX_FILE_BYTES);
    std::vector<std::int16_t> samples;
    std::string reason;
    if (!decode(bytes, samples, reason))
        throw CL_Error(name + reason);
    return samples;
}

}  // namespace wav
