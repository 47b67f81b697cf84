// SoundClip: one sound decoded to 16-bit mono samples, from a WAV (16-bit PCM) or an Ogg Vorbis
// file's bytes. Decoding needs no audio device, so it is tested on its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace audio {

struct SoundClip {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;  // mono
};

// False with the reason (naming `name`) when the bytes are neither a 16-bit PCM WAV nor an Ogg
// Vorbis stream, or hold no samples. Stereo is mixed down to mono.
[[nodiscard]] bool decodeSound(std::span<const std::uint8_t> bytes, const std::string& name,
                               SoundClip& out, std::string* error);

// Reads and decodes `folder/stem.ogg`, or `folder/stem.wav` when there is no Ogg file.
[[nodiscard]] bool loadSound(const std::string& folder, const std::string& stem, SoundClip& out,
                             std::string* error);

}  // namespace audio
