#include "engine/audio/AudioDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> DemoMusic() {
    std::vector<fs::path> files;
    for (const auto& entry :
         fs::directory_iterator(fs::path(CORVANE_CONTENT_DIR) / "demo" / "Resources" / "Music"))
        if (entry.path().extension() == ".ogg")
            files.push_back(entry.path());
    return files;
}

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What ProbeAudioLength answers (a length or the error's text) against FFmpeg's own answer.
std::string Answer(double (*probe)(const std::string&, const std::string&), const fs::path& file) {
    try {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", probe(file.string(), "music.ogg"));
        return text;
    } catch (const AudioDecodeError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(AudioDecoder, AnOggVorbisFilesLengthReadOffItsPagesIsFFmpegsToTheLastBit) {
    const std::vector<fs::path> music = DemoMusic();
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
        if (const std::optional<double> pages = OggVorbisLength(file.string())) {
            EXPECT_EQ(*pages, ProbeAudioLengthWithFFmpeg(file.string(), "music.ogg"));
        }
        EXPECT_EQ(Answer(ProbeAudioLength, file), Answer(ProbeAudioLengthWithFFmpeg, file));
    }
    EXPECT_FALSE(OggVorbisLength((dir / "ogg under another name.wav").string()).has_value());
    EXPECT_FALSE(OggVorbisLength((dir / "no such file.ogg").string()).has_value());
}

} // namespace
} // namespace corvane
