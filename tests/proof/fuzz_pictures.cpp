// fuzz_pictures.cpp -- feeds mutated PNG files to the layer's picture loader, in this process
//
// Usage: fuzz_pictures FIRST COUNT FOLDER SEEDS... Makes COUNT mutants of the PNG files found
// under the folders SEEDS, from mutant FIRST on (deterministic: mutant i comes from seed i), writes
// each into FOLDER and loads it through CL_PNGProvider::create, as the game loads its pictures.
// A mutant must load or be refused with one line that names the file. Built with the sanitizers:
// a report ends the run and names the mutant, whose file is left in FOLDER. A load that takes
// longer than a fixed limit is a hang, named as well. Exit status 1 on any fault.
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "fuzz_cases.h"
#include "gamelib/gamelib.h"
#include "gamelib/sdl_backend.h"

namespace {

// The largest picture the decoder's limits allow (8192 x 8192) takes up to two seconds here only to
// have its memory made, under AddressSanitizer on a busy machine: five times that is a hang.
constexpr unsigned HANG_SECONDS = 10;

// What a sanitizer report or the hang's alarm prints: the mutant being loaded.
char current[256] = "no mutant loaded yet\n";

void sayCurrent()
{
    ssize_t written = write(STDOUT_FILENO, current, std::strlen(current));
    (void)written;
}

void onAlarm(int)
{
    static const char hang[] = "a hang: the load went on past its limit, at ";
    ssize_t written = write(STDOUT_FILENO, hang, sizeof hang - 1);
    (void)written;
    sayCurrent();
    _exit(1);
}

std::string bigEndian(std::uint32_t value)
{
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::uint32_t readBigEndian(const std::string &bytes, size_t at)
{
    auto byte = [&](size_t i) { return std::uint32_t(static_cast<unsigned char>(bytes[i])); };
    return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
}

struct Chunk {
    size_t at;      // where its length field starts
    size_t length;  // its data's length, as far as the file holds it
};

// The chunks after the signature, as far as their lengths lead within the file.
std::vector<Chunk> chunksOf(const std::string &png)
{
    std::vector<Chunk> chunks;
    for (size_t at = 8; at + 12 <= png.size();) {
        size_t length = readBigEndian(png, at);
        if (length > png.size() - at - 12)
            break;
        chunks.push_back({at, length});
        at += 12 + length;
    }
    return chunks;
}

// Makes the chunk's checksum right for its type and data again.
void fixCrc(std::string &png, const Chunk &chunk)
{
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(png.data() + chunk.at + 4),
                      static_cast<uInt>(chunk.length + 4));
    png.replace(chunk.at + 8 + chunk.length, 4, bigEndian(static_cast<std::uint32_t>(crc)));
}

std::string makeChunk(const std::string &type, const std::string &data)
{
    std::string body = type + data;
    uLong crc =
        crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()));
    return bigEndian(static_cast<std::uint32_t>(data.size())) + body +
           bigEndian(static_cast<std::uint32_t>(crc));
}

// The pixels' stream unpacked, a few of its bytes changed, packed again into one IDAT chunk.
void mutatePixels(std::string &png, const std::vector<Chunk> &chunks, std::mt19937 &dice)
{
    std::string packed;
    size_t first = std::string::npos, end = 0;
    for (const Chunk &chunk : chunks)
        if (png.compare(chunk.at + 4, 4, "IDAT") == 0) {
            first = std::min(first, chunk.at);
            end = chunk.at + 12 + chunk.length;
            packed += png.substr(chunk.at + 8, chunk.length);
        }
    if (first == std::string::npos)
        return;
    std::string raw(1 << 22, '\0');
    uLongf rawSize = raw.size();
    if (uncompress(reinterpret_cast<Bytef *>(&raw[0]), &rawSize,
                   reinterpret_cast<const Bytef *>(packed.data()), packed.size()) != Z_OK ||
        rawSize == 0)
        return;
    raw.resize(rawSize);
    for (int n = 1 + static_cast<int>(dice() % 8); n > 0 && !raw.empty(); --n) {
        size_t at = dice() % raw.size();
        switch (dice() % 3) {
        case 0: raw[at] = static_cast<char>(dice() % 256); break;
        case 1: raw.resize(at); break;
        default: raw.insert(at, std::string(1 + dice() % 64, static_cast<char>(dice() % 5)));
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::string repacked(packedSize, '\0');
    compress(reinterpret_cast<Bytef *>(&repacked[0]), &packedSize,
             reinterpret_cast<const Bytef *>(raw.data()), raw.size());
    repacked.resize(packedSize);
    png.replace(first, end - first, makeChunk("IDAT", repacked));
}

// One change: bytes flipped (anywhere, or in a chunk whose checksum is then made right again), the
// file cut, a chunk's length or checksum changed, a chunk dropped, doubled or added, the header's
// fields changed, or the pixels changed inside their packed stream.
void mutate(std::string &png, std::mt19937 &dice)
{
    if (png.empty())
        return;
    const std::vector<Chunk> chunks = chunksOf(png);
    const Chunk *chunk = chunks.empty() ? nullptr : &chunks[dice() % chunks.size()];
    static const std::uint32_t lengths[] = {0,     1,          13,         255,
                                            65535, 0x7fffffff, 0x80000000, 0xffffffff};
    static const char *const types[] = {"tEXt", "zTXt", "iTXt", "gAMA", "pHYs", "sRGB", "iCCP",
                                        "tIME", "bKGD", "tRNS", "PLTE", "cHRM", "sBIT", "hIST",
                                        "sPLT", "eXIf", "oFFs", "IDAT", "IEND", "IHDR"};
    switch (dice() % 9) {
    case 0:
        for (int n = 1 + static_cast<int>(dice() % 8); n > 0; --n)
            png[dice() % png.size()] ^= static_cast<char>(1 + dice() % 255);
        break;
    case 1: png.resize(dice() % png.size()); break;
    case 2:
        if (chunk != nullptr) {
            std::uint32_t length = dice() % 2 ? lengths[dice() % std::size(lengths)]
                                              : static_cast<std::uint32_t>(chunk->length) +
                                                    static_cast<std::uint32_t>(dice() % 33) - 16;
            png.replace(chunk->at, 4, bigEndian(length));
        }
        break;
    case 3:
        if (chunk != nullptr)
            png[chunk->at + 8 + chunk->length + dice() % 4] ^= static_cast<char>(1 + dice() % 255);
        break;
    case 4:
        if (chunk != nullptr && chunk->length > 0) {
            for (int n = 1 + static_cast<int>(dice() % 4); n > 0; --n)
                png[chunk->at + 8 + dice() % chunk->length] = static_cast<char>(dice() % 256);
            fixCrc(png, *chunk);
        }
        break;
    case 5:
        if (chunk != nullptr) {
            std::string whole = png.substr(chunk->at, chunk->length + 12);
            if (dice() % 2)
                png.erase(chunk->at, chunk->length + 12);
            else
                png.insert(chunk->at, whole);
        }
        break;
    case 6: {
        std::string data(dice() % 64, '\0');
        for (char &c : data)
            c = static_cast<char>(dice() % 4 ? dice() % 128 : 0);
        size_t at = chunk != nullptr ? chunk->at : png.size();
        png.insert(at, makeChunk(types[dice() % std::size(types)], data));
        break;
    }
    case 7:
        // The header's size, bit depth, colour type, methods or interlacing.
        if (!chunks.empty() && chunks[0].length == 13) {
            size_t field = 8 + 8 + dice() % 13;
            png[field] = static_cast<char>(dice() % 2 ? dice() % 17 : dice() % 256);
            fixCrc(png, chunks[0]);
        }
        break;
    default: mutatePixels(png, chunks, dice);
    }
}

struct Counts {
    long files = 0, loaded = 0, refused = 0, faults = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: fuzz_pictures FIRST COUNT FOLDER SEEDS...\n");
        return 2;
    }
    long first = std::atol(argv[1]);
    long count = std::atol(argv[2]);
    std::string folder = argv[3];
    mkdir(folder.c_str(), 0755);
    std::vector<std::string> seeds;
    for (int i = 4; i < argc; ++i)
        for (const auto &entry : std::filesystem::recursive_directory_iterator(argv[i]))
            if (entry.path().extension() == ".png")
                seeds.push_back(readFile(entry.path()));
    std::sort(seeds.begin(), seeds.end());
    if (seeds.empty()) {
        std::fprintf(stderr, "fuzz_pictures: no PNG file under the seed folders\n");
        return 2;
    }
    __sanitizer_set_death_callback(sayCurrent);
    std::signal(SIGALRM, onAlarm);
    CL_SetupCore::init(false);
    CL_SetupPNG::init(false);

    Counts counts;
    const std::string file = folder + "/mutant.png";
    const std::string name = "Cannot load picture \"" + file + "\": ";
    std::vector<double> seconds;
    long slowest = first;
    for (long i = first; i < first + count; ++i) {
        std::mt19937 dice(static_cast<unsigned>(i));
        std::string png = seeds[dice() % seeds.size()];
        for (int m = 1 + static_cast<int>(dice() % 4); m > 0; --m)
            mutate(png, dice);
        std::ofstream(file, std::ios::binary) << png;
        ++counts.files;
        std::snprintf(current, sizeof current, "mutant %ld, left as %s\n", i, file.c_str());
        auto start = std::chrono::steady_clock::now();
        alarm(HANG_SECONDS);
        try {
            freePicture(CL_PNGProvider::create(file, nullptr, true, false));
            ++counts.loaded;
        } catch (const CL_Error &error) {
            ++counts.refused;
            if (error.message.compare(0, name.size(), name) != 0 ||
                error.message.find('\n') != std::string::npos) {
                ++counts.faults;
                std::printf("mutant %ld: a refusal that does not name the file on one line: %s\n",
                            i, error.message.c_str());
            }
        }
        alarm(0);
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (seconds.back() >= seconds[slowest - first])
            slowest = i;
    }
    std::remove(file.c_str());
    std::snprintf(current, sizeof current, "after the last mutant\n");
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
    double longest = seconds[slowest - first];
    std::nth_element(seconds.begin(), seconds.begin() + seconds.size() / 2, seconds.end());
    double median = seconds[seconds.size() / 2];
    std::printf("mutants %ld to %ld of %zu seeds: %ld files, loaded %ld, refused %ld, faults %ld, "
                "hangs 0; slowest mutant %ld, %.0f times the median load (%.3f ms)\n",
                first, first + count - 1, seeds.size(), counts.files, counts.loaded, counts.refused,
                counts.faults, slowest, longest / median, median * 1000);
    return counts.faults == 0 ? 0 : 1;
}
