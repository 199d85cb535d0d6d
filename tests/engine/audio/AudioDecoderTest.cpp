/*
 * Compares the lengths read straight from Ogg pages and WAV headers with the ones FFmpeg gives, to
 * the last bit. The inputs are the demo's own music and sounds, cut or renamed copies of them, and
 * small WAV files built byte by byte, written to a temporary directory where needed. A direct
 * reader may decline a file by returning no value, but ProbeAudioLength must then still give
 * FFmpeg's length or FFmpeg's error text.
 */
#include "engine/audio/AudioDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The order is whatever the directory gives, so a caller that takes the first file may get a
// different one on another machine.
std::vector<fs::path> DemoMusic() {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(CORVANE_CONTENT_DIR) / "demo" / "Resources" / "Music"))
        if (entry.path().extension() == ".ogg")
            files.push_back(entry.path());
    return files;
}

// Gives an empty string when the file cannot be opened, as the iterators then meet at once.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What ProbeAudioLength answers (a length or the error's text) against FFmpeg's own answer.
std::string Answer(double (*probe)(const std::string&, const std::string&), const fs::path& file) {
    try {
        // Seventeen significant digits tell any two different doubles apart, so equal texts mean
        // equal lengths. The longest such text is 24 characters and fits the buffer.
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", probe(file.string(), "music.ogg"));
        return text;
    } catch (const AudioDecodeError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(AudioDecoder, AnOggVorbisFilesLengthReadOffItsPagesIsFFmpegsToTheLastBit) {
    const std::vector<fs::path> music = DemoMusic();
    // Without files the loop below would pass without checking anything.
    ASSERT_GE(music.size(), 5u);
    for (const fs::path& file : music) {
        SCOPED_TRACE(file.filename().string());
        const std::optional<double> pages = OggVorbisLength(file.string());
        ASSERT_TRUE(pages.has_value());
        EXPECT_GT(*pages, 0.0);
        // Exactly equal: the music engine loops and ends clips on these values.
        EXPECT_EQ(*pages, ProbeAudioLengthWithFFmpeg(file.string(), "music.ogg"));
    }
}

TEST(AudioDecoder, AFileThePagesCannotAnswerForGetsFFmpegsLengthOrError) {
    testing::TempDir dir;
    const std::string music = Bytes(DemoMusic().front());
    // The cut at half the file then falls beyond byte 10000, far from the one at byte 200.
    ASSERT_GT(music.size(), 20000u);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut inside its headers.ogg", music.substr(0, 200)},
        {"cut in its audio.ogg", music.substr(0, music.size() / 2 + 37)},
        {"cut in its last page.ogg", music.substr(0, music.size() - 10)},
        {"not ogg at all.ogg", std::string(4096, 'x')},
        {"empty.ogg", ""},
        {"ogg under another name.wav", music},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        testing::WriteFile(file, c.bytes);
        // The page reader may or may not answer for a damaged file; what counts is that an answer
        // it does give is FFmpeg's.
        if (const std::optional<double> pages = OggVorbisLength(file.string())) {
            EXPECT_EQ(*pages, ProbeAudioLengthWithFFmpeg(file.string(), "music.ogg"));
        }
        // Holds for every case, whichever way the length was found, and covers the error text too.
        EXPECT_EQ(Answer(ProbeAudioLength, file), Answer(ProbeAudioLengthWithFFmpeg, file));
    }
    // The bytes are a whole Ogg file, so it is the name that makes the page reader decline.
    EXPECT_FALSE(OggVorbisLength((dir / "ogg under another name.wav").string()).has_value());
    EXPECT_FALSE(OggVorbisLength((dir / "no such file.ogg").string()).has_value());
}

// A WAV file: a format chunk of `tag`, `channels`, `rate` and `bits`, then `dataBytes` bytes of
// samples, with `before` and `after` put around the data chunk.
std::string Wav(int tag, int channels, int rate, int bits, size_t dataBytes,
                const std::string& before = "", const std::string& after = "") {
    // Writes the low n bytes of v, lowest first: le(0xFFFE, 2) gives FE FF.
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += char((v >> (8 * i)) & 0xFF);
        return out;
    };
    // The two derived fields are bytes per second and bytes per sample frame. For 48000 Hz stereo
    // at 24 bits they are 288000 and 6.
    const std::string fmt = "fmt " + le(16, 4) + le(tag, 2) + le(channels, 2) + le(rate, 4) +
                            le(rate * channels * bits / 8, 4) + le(channels * bits / 8, 2) +
                            le(bits, 2);
    std::string data = "data" + le(std::uint32_t(dataBytes), 4) + std::string(dataBytes, '\x10');
    // RIFF chunks start at even offsets, so odd data gets a padding byte that its size field
    // leaves out: 5001 bytes are declared and 5002 are written.
    if (dataBytes & 1)
        data += '\0';
    const std::string body = "WAVE" + fmt + before + data + after;
    return "RIFF" + le(std::uint32_t(body.size()), 4) + body;
}

TEST(AudioDecoder, AWavFilesLengthReadOffItsHeaderIsFFmpegsOrLeftToIt) {
    testing::TempDir dir;
    std::vector<std::pair<std::string, std::string>> cases;
    for (const auto& entry :
         fs::directory_iterator(fs::path(CORVANE_CONTENT_DIR) / "demo" / "Resources" / "Sounds"))
        if (entry.path().extension() == ".wav")
            cases.emplace_back(entry.path().filename().string(), Bytes(entry.path()));
    ASSERT_GE(cases.size(), 10u);
    // Marks where the demo's files end, as the expectation in the loop counts on from here.
    const size_t demo = cases.size();
    // The length 8 is given because the text holds zero bytes, which would otherwise end it after
    // the first character. The result is a LIST chunk whose 4 bytes of content are INFO.
    const std::string list = std::string("LIST") + std::string("\x04\0\0\0INFO", 8);
    // The order matters: the first six are expected to be read by the header and everything after
    // them is not. The float file, for example, holds 35280 bytes at 352800 bytes a second, which
    // is 0.1 s.
    cases.insert(cases.end(), {
                                  {"8 bit.wav", Wav(1, 1, 11025, 8, 5001)},
                                  {"stereo 24 bit.wav", Wav(1, 2, 48000, 24, 60000)},
                                  {"float.wav", Wav(3, 2, 44100, 32, 35280)},
                                  {"odd size.wav", Wav(1, 2, 22050, 16, 4411)},
                                  {"a list first.wav", Wav(1, 1, 22050, 16, 2000, list)},
                                  {"a list after.wav", Wav(1, 1, 22050, 16, 2000, "", list)},
                                  // Left to FFmpeg:
                                  {"extensible.wav", Wav(0xFFFE, 2, 44100, 16, 4000)},
                                  {"adpcm.wav", Wav(2, 1, 22050, 4, 4000)},
                                  {"no samples.wav", Wav(1, 1, 22050, 16, 0)},
                                  {"another chunk.wav",
                                   Wav(1, 1, 22050, 16, 2000, "junk" + std::string(4, '\0'))},
                              });
    const std::string click = cases.front().second;
    cases.insert(cases.end(), {
                                  {"cut in its data.wav", click.substr(0, click.size() / 2)},
                                  {"cut in its header.wav", click.substr(0, 30)},
                                  {"not wav at all.wav", std::string(4096, 'x')},
                                  {"empty.wav", ""},
                              });
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& [name, bytes] = cases[i];
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        testing::WriteFile(file, bytes);
        const std::optional<double> header = WavLength(file.string());
        // The demo's sounds and the plain files made here are read by the header.
        EXPECT_EQ(header.has_value(), i < demo + 6);
        if (header) {
            EXPECT_GT(*header, 0.0);
            EXPECT_EQ(*header, ProbeAudioLengthWithFFmpeg(file.string(), "sound.wav"));
        }
        EXPECT_EQ(Answer(ProbeAudioLength, file), Answer(ProbeAudioLengthWithFFmpeg, file));
    }
}

} // namespace
} // namespace corvane
