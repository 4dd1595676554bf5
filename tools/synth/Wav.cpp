/*
 * Builds the whole WAV image in memory, a 44-byte header and then the samples, before it touches
 * the disk. The bytes go to a ".part" file beside the target, which is renamed into place only
 * after a full write and a good close.
 */
#include "tools/synth/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "tools/synth/Recipe.h"

namespace wobble::synth {

namespace {

void Put16(std::vector<unsigned char>& b, std::uint32_t v) {
    b.push_back(static_cast<unsigned char>(v & 0xff));
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xff));
}
// Low half first, as WAV is little-endian: 0x0000AC44 becomes 44 AC 00 00.
void Put32(std::vector<unsigned char>& b, std::uint32_t v) {
    Put16(b, v & 0xffff);
    Put16(b, v >> 16);
}
void PutTag(std::vector<unsigned char>& b, const char* tag) {
    b.insert(b.end(), tag, tag + 4);
}

}  // namespace

bool WriteWav(const std::string& path, const std::vector<float>& samples, std::string* error) {
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> b;
    b.reserve(44 + data_bytes);
    PutTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 + data - 8.
    Put32(b, 36 + data_bytes);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1);  // PCM
    Put16(b, 1);  // mono
    Put32(b, kSampleRate);
    Put32(b, kSampleRate * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, data_bytes);
    for (float x : samples) {
        // Scaling by 32767 keeps +1 inside 16 bits; 0.5 gives 16383.5, stored as 16384.
        const long v = std::lround(std::clamp(x, -1.0f, 1.0f) * 32767.0f);
        Put16(b, static_cast<std::uint32_t>(static_cast<std::int16_t>(v)) & 0xffff);
    }

    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    if (!f) {
        if (error) *error = "cannot write " + part;
        return false;
    }
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // Closing flushes buffered bytes, so a full disk may show only here.
    const bool closed = std::fclose(f) == 0;
    if (!ok || !closed) {
        std::remove(part.c_str());
        if (error) *error = "cannot write " + part + " (disk full?)";
        return false;
    }
    std::filesystem::rename(part, target, ec);
    if (ec) {
        std::remove(part.c_str());
        if (error) *error = "cannot move " + part + " to " + path + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace wobble::synth
