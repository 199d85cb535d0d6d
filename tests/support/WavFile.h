#pragma once
// WAV files written on the spot, so a test says how long each sound is (and, for a mixing test,
// what each sample holds).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace corvane::testing {

/// A mono 16-bit WAV of `seconds` at the mixer's own rate (48 kHz), so that its length reads
/// back exactly, every sample holding `value` (silence by default).
inline void WriteWav(const std::filesystem::path& file, double seconds, std::int16_t value = 0) {
    const std::uint32_t rate = 48000;
    const auto samples = static_cast<std::uint32_t>(seconds * rate + 0.5);
    std::string bytes;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](std::uint16_t v) {
        bytes.push_back(char(v & 0xff));
        bytes.push_back(char(v >> 8));
    };
    bytes += "RIFF";
    u32(36 + samples * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    u32(rate * 2); // bytes per second
    u16(2);        // block size
    u16(16);       // bits per sample
    bytes += "data";
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i)
        u16(static_cast<std::uint16_t>(value));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

} // namespace corvane::testing
