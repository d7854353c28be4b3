// recording.cpp -- the recording file's format: reading and writing its lines (recording.h)
#include "gamelib/recording.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace journal {
namespace {

constexpr char FORMAT[] = "kestrow-recording";
// A '\r' before the '\n' is not counted either. A pump line with the 32 keys that the message in
// pump() lists, and the largest time and number, takes 113 characters when written without leading
// zeros.
constexpr size_t MAXLINE = 200;         // characters, the end of the line left out
constexpr size_t MAXFILE = 16 << 20;    // bytes: some hours of play
// Eighteen nines are still below LLONG_MAX, about 9.2 * 10^18, so the sum in number() cannot
// overflow. Leading zeros count as digits here.
constexpr int MAXDIGITS = 18;           // every number fits a long long
constexpr long long MAXPACE = 1000000;  // milliseconds
// Pumps and turns. The title screen rests up to 100 ms between idle pumps, some 36,000 pumps an
// hour: these bound how long a made-up recording can keep a playback pumping.
constexpr long long MAXCOUNT = 100000000;
constexpr long long MAXGAP = 10000000;         // between two pump lines
// 10,000,000,000 is too large for a 32-bit int; the product is right because MAXCOUNT is a long
// long.
constexpr long long MAXTIME = MAXCOUNT * 100;  // milliseconds: as many pumps, each resting 100 ms

// Only these keys may stand in a pump line. The message in Reader::pump() spells out the same
// ranges as numbers, so the two must change together.
bool isKey(long long key)
{
    return (key >= CL_KEY_A && key <= CL_KEY_Z) || (key >= CL_KEY_ESCAPE && key <= CL_KEY_DOWN) ||
           key == CL_KEY_SPACE;
}

// A number of plain decimal digits no larger than most.
bool number(const std::string &word, long long most, long long &value)
{
    // The length is checked before a digit is added up, which keeps the sum in range; an empty
    // word would otherwise pass as 0.
    if (word.empty() || word.size() > MAXDIGITS)
        return false;
    // Written even when the word is refused: "12x" leaves 12 here, so a caller may use value only
    // after true. A sign is refused as a non-digit, so value is never negative.
    value = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

bool hexDigest(const std::string &word, unsigned long long &value)
{
    // Exactly the 16 digits that hex() writes, in lower case only. They fill the 64 bits, so the
    // shifts below push no digit out.
    if (word.size() != 16)
        return false;
    value = 0;
    for (char c : word) {
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        value = value << 4 | static_cast<unsigned>(digit);
    }
    return true;
}

// Splits at single spaces; false if a word is empty (two spaces, or one at an end).
bool words(const std::string &line, std::vector<std::string> &found)
{
    found.clear();
    size_t start = 0;
    for (;;) {
        size_t space = line.find(' ', start);
        // At the last word space is npos, and substr cuts the oversized count down to what is left
        // of the line. An empty line gives one empty word and so is refused.
        found.push_back(line.substr(start, space - start));
        if (found.back().empty())
            return false;
        if (space == std::string::npos)
            return true;
        start = space + 1;
    }
}

// Reads the lines of a recording one by one, remembering where it is for the messages.
class Reader {
public:
    // The four references are kept, not copied: what they name must outlive the Reader. Results
    // and messages go straight into the caller's recording and error.
    Reader(const std::string &file, const GameBounds &bounds, Recording &recording,
           std::string &error)
        : file(file), bounds(bounds), recording(recording), error(error)
    {
    }

    bool fault(const std::string &what)
    {
        error = printableName(file) + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    bool header(const std::vector<std::string> &w)
    {
        long long version = 0;
        bool known = w.size() == 2 && w[0] == FORMAT && number(w[1], MAXPACE, version);
        // Comparing the text again refuses leading zeros: "02" reads as 2 but is not "2".
        if (known && version >= 1 && version <= VERSION && w[1] == std::to_string(version)) {
            recording.version = static_cast<int>(version);
            return true;
        }
        if (known)
            return fault("expected version 1 to " + std::to_string(VERSION) + ", found version " +
                         w[1]);
        return fault(std::string("expected the first line \"") + FORMAT + " " +
                     std::to_string(VERSION) + "\"");
    }

    bool game(const std::vector<std::string> &w)
    {
        long long startLevel = 0, startPace = 0;
        // event() sends every line that starts with "game" here, so its place is checked here too.
        // The line may be left out; the level and pace then stay as Recording() set them.
        if (lineNumber != 2)
            return fault("expected seed, pump or turn (a game line comes only second)");
        if (w.size() != 3 || !number(w[1], bounds.lastLevel, startLevel) || startLevel < 1 ||
            !number(w[2], bounds.slowestPace, startPace))
            return fault("expected \"game LEVEL PACE\", a level of 1 to " +
                         std::to_string(bounds.lastLevel) + " and a pace of 0 to " +
                         std::to_string(bounds.slowestPace));
        recording.startLevel = static_cast<int>(startLevel);
        recording.startPace = static_cast<int>(startPace);
        return true;
    }

    // Version 2 puts the line's time first: taken off the words here.
    bool lineTime(std::vector<std::string> &w, Event &e)
    {
        if (recording.version < 2)
            return true;
        // Two words at least, so that one is left after the erase below: event() reads w[0]
        // without looking at the size.
        if (w.size() < 2 || !number(w[0], MAXTIME, e.time))
            return fault("expected a time in milliseconds first, at most " +
                         std::to_string(MAXTIME) + ", then seed, pump or turn");
        // Equal times pass; only a step back is refused.
        if (e.time < lastTime)
            return fault("out of order: expected a time of at least " + std::to_string(lastTime) +
                         ", found " + w[0]);
        lastTime = e.time;
        w.erase(w.begin());
        return true;
    }

    bool pump(const std::vector<std::string> &w, Event &e)
    {
        if (w.size() < 2 || !number(w[1], MAXCOUNT, e.number))
            return fault("expected \"pump NUMBER [KEY ...]\", a number of at most " +
                         std::to_string(MAXCOUNT));
        // Numbers must rise strictly: Playback::pump uses one pump line for a pump number and
        // refuses a later line with a number already passed. As lastPump starts at -1, a first
        // pump 0 is accepted.
        if (e.number <= lastPump)
            return fault("out of order: expected a pump after pump " + std::to_string(lastPump) +
                         ", found pump " + w[1]);
        // The first pump is measured from 0, not from -1: it may be at most 10,000,000. After pump
        // 5 the next may be at most 10,000,005.
        long long since = std::max(lastPump, 0LL);
        if (e.number - since > MAXGAP)
            return fault("expected a pump at most " + std::to_string(MAXGAP) + " after pump " +
                         std::to_string(since) + ", found pump " + w[1]);
        lastPump = e.number;
        long long previous = -1;
        for (size_t i = 2; i < w.size(); ++i) {
            long long key = 0;
            // The bound keeps key within e.keys, which it indexes below.
            if (!number(w[i], CL_NUM_KEYS - 1, key) || !isKey(key))
                return fault("unknown key \"" + w[i] +
                             "\": expected a key number of 1 to 26, 49 to 53 or 62");
            // Refuses a repeated key as well. line() writes the keys in this order, so a set of
            // keys has one order in the file.
            if (key <= previous)
                return fault("out of order: expected the keys in rising order, found " + w[i] +
                             " after " + std::to_string(previous));
            previous = key;
            e.keys[key] = true;
        }
        return true;
    }

    bool event(std::vector<std::string> &w)
    {
        Event e{};
        e.line = lineNumber;
        // Looked at before the time is taken off: a game line carries no time, even in version 2.
        if (w[0] == "game")
            return game(w);
        if (!lineTime(w, e))
            return false;
        if (w[0] == "seed") {
            e.kind = Event::SEED;
            // LLONG_MAX sets no limit of its own here; the 18 digits allowed by number() do.
            if (w.size() != 2 || !number(w[1], LLONG_MAX, e.number))
                return fault("expected \"seed SECONDS\", a number of at most 18 digits");
        } else if (w[0] == "pump") {
            e.kind = Event::PUMP;
            if (!pump(w, e))
                return false;
        } else if (w[0] == "turn") {
            e.kind = Event::TURN;
            long long pace = 0;
            if (w.size() != 4 || !number(w[1], MAXCOUNT, e.number) ||
                !number(w[2], MAXPACE, pace) || !hexDigest(w[3], e.digest))
                return fault("expected \"turn NUMBER PACE DIGEST\", the digest in 16 hex digits");
            // Turns count from 1 without a gap, unlike pumps, whose numbers may skip.
            if (e.number != lastTurn + 1)
                return fault("out of order: expected turn " + std::to_string(lastTurn + 1) +
                             ", found turn " + w[1]);
            lastTurn = e.number;
            e.pace = static_cast<int>(pace);
        } else {
            return fault("expected seed, pump or turn, found \"" + w[0].substr(0, 20) + "\"");
        }
        // Reached only by a line that passed its checks. After a later fault the events before it
        // are still in the recording, so the caller must go by the result.
        recording.events.push_back(e);
        return true;
    }

    // The line from start to its end, checked for length and bytes; false at a fault. cut: the
    // file ends inside it.
    bool line(const std::string &text, size_t start, std::string &found, bool &cut)
    {
        size_t end = start;
        while (end < text.size() && text[end] != '\n') {
            unsigned char c = static_cast<unsigned char>(text[end]);
            // A '\r' counts as part of the line's end only right before a '\n'; anywhere else it
            // is refused as a binary byte, as a tab is.
            bool lineEnd = c == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
            if ((c < 0x20 && !lineEnd) || c >= 0x7f) {
                char what[80];
                std::snprintf(what, sizeof what,
                              "expected text, found the binary byte 0x%02x in column %zu", c,
                              end - start + 1);
                return fault(what);
            }
            if (end - start >= MAXLINE && !lineEnd)
                return fault("expected a line of at most " + std::to_string(MAXLINE) +
                             " characters");
            ++end;
        }
        // No '\n' was found before the text ran out. A first line cut this way is a fault, since
        // its version may lack digits; all() leaves out a later one.
        cut = end == text.size();
        if (cut && lineNumber == 1)
            return fault("expected the end of the line: the file is cut short");
        found = text.substr(start, end - start);
        if (!found.empty() && found.back() == '\r')
            found.pop_back();
        return true;
    }

    bool all(const std::string &text)
    {
        if (text.empty())
            return fault(std::string("expected the line \"") + FORMAT + " " +
                         std::to_string(VERSION) + "\", found an empty file");
        std::string found;
        std::vector<std::string> w;
        // The step passes the line and its '\n'; a '\r' adds one more at the end of the body. For
        // "abc\r\n" at 0, found has 3 characters, start becomes 1, then 1 + 3 + 1 = 5, the next
        // line.
        for (size_t start = 0; start < text.size(); start += found.size() + 1, ++lineNumber) {
            bool cut = false;
            if (!line(text, start, found, cut))
                return false;
            // A cut last line is no fault: its number is noted, its words are not read, and the
            // whole lines before it stand.
            if (cut) {
                recording.cutLine = lineNumber;
                return true;
            }
            // Judged only below, so that a badly spaced first line gets header()'s message about
            // the expected first line.
            bool wellSpaced = words(found, w);
            if (lineNumber == 1) {
                if (!header(wellSpaced ? w : std::vector<std::string>()))
                    return false;
            } else if (!wellSpaced) {
                return fault("expected words separated by single spaces");
            } else if (!event(w)) {
                return false;
            }
            if (text[start + found.size()] == '\r')
                ++start;
        }
        return true;
    }

private:
    const std::string &file;
    const GameBounds &bounds;
    Recording &recording;
    std::string &error;
    int lineNumber = 1;  // of the line being read
    // -1 means no pump yet, since 0 is a valid number.
    long long lastPump = -1;
    long long lastTurn = 0;
    long long lastTime = 0;
};
}  // namespace

bool parse(const std::string &text, const std::string &name, const GameBounds &bounds,
           Recording &recording, std::string &error)
{
    recording = Recording();
    return Reader(name, bounds, recording, error).all(text);
}

bool read(const std::string &file, const GameBounds &bounds, Recording &recording,
          std::string &error)
{
    recording = Recording();
    Reader reader(file, bounds, recording, error);
    if (file.empty()) {
        error = "expected a recording, but the file name is empty";
        return false;
    }
    // Asked before opening, because fopen on a named pipe could wait for a writer. A missing file
    // passes this test and gets its reason from fopen.
    if (notAFile(file))
        return reader.fault("expected a recording, but it is not a regular file");
    // Binary mode hands over the bytes unchanged on every platform, so line() sees each '\r' and
    // control byte itself.
    FILE *in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return reader.fault(std::string("expected a recording, but it cannot be opened: ") +
                            std::strerror(errno));
    std::string text;
    char chunk[1 << 16];
    size_t got;
    // Stops soon after the limit, so an oversized file is not read whole: text ends at most one
    // chunk, 65,536 bytes, above MAXFILE, which is enough for the check below to see it.
    while ((got = std::fread(chunk, 1, sizeof chunk, in)) > 0 && text.size() <= MAXFILE)
        text.append(chunk, got);
    bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return reader.fault("expected a recording, but it cannot be read");
    if (text.size() > MAXFILE)
        return reader.fault("expected a recording of at most " + std::to_string(MAXFILE >> 20) +
                            " MB");
    return reader.all(text);
}

std::string head(int version, int level, int pace)
{
    std::string text = std::string(FORMAT) + " " + std::to_string(version) + "\n";
    // A level of 0 or less leaves out the game line, which game() would refuse with such a level.
    if (level > 0)
        text += "game " + std::to_string(level) + " " + std::to_string(pace) + "\n";
    return text;
}

std::string hex(unsigned long long digest)
{
    char text[17];
    // Padded with zeros to the 16 digits hexDigest() demands: 255 becomes 00000000000000ff. The
    // 17th character is the closing null.
    std::snprintf(text, sizeof text, "%016llx", digest);
    return text;
}

// The version must be the one head() wrote, or the reader takes the time for the line's kind or
// misses it. In version 2, pump 7 at 1500 ms with keys 1 and 3 gives "1500 pump 7 1 3" and a line
// end.
std::string line(const Event &event, int version)
{
    std::string text = version >= 2 ? std::to_string(event.time) + " " : std::string();
    switch (event.kind) {
    case Event::SEED: text += "seed " + std::to_string(event.number); break;
    case Event::PUMP:
        text += "pump " + std::to_string(event.number);
        for (int key = 0; key < CL_NUM_KEYS; ++key)
            if (event.keys[key])
                text += " " + std::to_string(key);
        break;
    case Event::TURN:
        text += "turn " + std::to_string(event.number) + " " + std::to_string(event.pace) + " " +
                hex(event.digest);
        break;
    }
    return text + "\n";
}

std::string write(const Recording &recording)
{
    std::string text = head(recording.version, recording.startLevel, recording.startPace);
    for (const Event &event : recording.events)
        text += line(event, recording.version);
    return text;
}

bool notAFile(const std::string &path)
{
    struct stat info;
    // False also when stat fails, as for a path that does not exist: true means that something is
    // there and is not a regular file.
    return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace journal
