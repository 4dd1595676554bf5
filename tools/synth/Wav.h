#pragma once
// 16-bit PCM WAV output.
#include <string>
#include <vector>

namespace wobble::synth {

// Writes mono 16-bit samples at kSampleRate. The file appears whole or not at all (written beside it,
// then renamed). False with a reason when it cannot be written.
bool WriteWav(const std::string& path, const std::vector<float>& samples, std::string* error);

}  // namespace wobble::synth
