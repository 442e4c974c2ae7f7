// Writes the two short event sounds the program plays: "ok" (a soft rising
// two-note chime) and "fail" (a short low double buzz). 16-bit mono PCM.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRate = 22050;

struct Note {
    double freq;
    double seconds;
};

void appendNote(std::vector<int16_t>& out, Note n, double volume) {
    const int count = static_cast<int>(n.seconds * kRate);
    // The fade is a length in samples, about 264.6 at this rate.
    const double fade = 0.012 * kRate;
    for (int i = 0; i < count; ++i) {
        double env = 1.0;
        // The ramps bring each note up from zero and back down near it, because an abrupt start or
        // stop would click. Sample 132 is at about half volume.
        if (i < fade) env = i / fade;
        if (count - i < fade) env = (count - i) / fade;
        const double t = static_cast<double>(i) / kRate;
        const double s = std::sin(2 * M_PI * n.freq * t) * env * volume;
        // With volume at most 1 the product stays within int16_t; 0.35 peaks near 11468.
        out.push_back(static_cast<int16_t>(s * 32767));
    }
}

// Bytes go out lowest first, as RIFF requires, whatever the byte order of the host.
void put32(std::FILE* f, uint32_t v) {
    unsigned char b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
}
void put16(std::FILE* f, uint16_t v) {
    unsigned char b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ok|fail PATH\n", argv[0]);
        return 2;
    }
    std::vector<int16_t> pcm;
    if (std::strcmp(argv[1], "ok") == 0) {
        appendNote(pcm, {880.0, 0.07}, 0.35);
        appendNote(pcm, {1318.5, 0.11}, 0.35);
    } else {
        appendNote(pcm, {196.0, 0.09}, 0.4);
        // Zero volume makes this a silent gap that separates the two buzzes.
        appendNote(pcm, {0.0, 0.04}, 0.0);
        appendNote(pcm, {174.6, 0.12}, 0.4);
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples.
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1);
    put16(f, 1);
    put32(f, kRate);
    // Bytes per second: 22050 samples of 2 bytes give 44100.
    put32(f, kRate * 2);
    put16(f, 2);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (int16_t s : pcm) put16(f, static_cast<uint16_t>(s));
    // Closing flushes buffered samples, so a full disk may only show up here.
    return std::fclose(f) == 0 ? 0 : 1;
}
