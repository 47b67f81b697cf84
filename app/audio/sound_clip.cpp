/*
 * Finds a sound file, decodes it and reduces it to 16-bit mono. loadSound() picks the file,
 * decodeSound() picks the decoder from the leading bytes rather than the extension, and both
 * decoders finish in toMono(). Errors travel as a false result with a text that names the file.
 */
#include "app/audio/sound_clip.h"

#include "platform/read_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Returns the number of frames per channel, or a negative value on failure. The samples come back
// interleaved in a malloc'ed block that the caller must free.
extern "C" int stb_vorbis_decode_memory(const unsigned char* mem, int len, int* channels,
                                        int* sample_rate, short** output);

namespace audio {

namespace {

// Little-endian whatever the host: bytes 44 AC 00 00 in hex give 44100. The caller must make sure
// that four bytes are there.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

void toMono(const std::int16_t* interleaved, std::size_t frames, int channels, SoundClip& out) {
  out.samples.resize(frames);
  for (std::size_t f = 0; f < frames; ++f) {
    // An int holds the sum without overflow: 30000 and 20000 add up to 50000, past the 16-bit
    // range, and are stored as 25000.
    int sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += interleaved[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    out.samples[f] = static_cast<std::int16_t>(sum / channels);
  }
}

bool decodeWav(std::span<const std::uint8_t> b, const std::string& name, SoundClip& out,
               std::string* error) {
  int channels = 0, bits = 0, rate = 0;
  // The chunks start after "RIFF", a four-byte size and "WAVE".
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    const std::uint32_t size = u32(b, at + 4);
    const std::size_t body = at + 8;
    // The loop condition keeps body within the file, so this subtraction cannot wrap round.
    if (size > b.size() - body) return fail(error, name + ": a WAV chunk runs past the file's end");
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
      if (u16(b, body) != 1) return fail(error, name + ": the WAV is not plain PCM");
      channels = u16(b, body + 2);
      rate = static_cast<int>(u32(b, body + 4));
      bits = u16(b, body + 14);
    } else if (std::memcmp(&b[at], "data", 4) == 0) {
      // This also refuses a data chunk that comes before any usable fmt chunk, since bits is then
      // still 0.
      if (bits != 16 || channels < 1 || channels > 2 || rate <= 0) {
        return fail(error, name + ": the WAV must be 16-bit mono or stereo PCM");
      }
      // Division drops an incomplete last frame: 10 bytes of stereo give 2 frames, and 2 bytes are
      // ignored.
      const std::size_t frames = size / (2u * static_cast<std::size_t>(channels));
      if (frames == 0) return fail(error, name + ": the WAV holds no samples");
      std::vector<std::int16_t> raw(frames * static_cast<std::size_t>(channels));
      std::memcpy(raw.data(), &b[body], raw.size() * 2);
      out.sampleRate = rate;
      toMono(raw.data(), frames, channels, out);
      return true;
    }
    // Chunks are padded to an even length: a body at 20 with size 5 puts the next chunk at 26.
    at = body + size + (size & 1u);
  }
  return fail(error, name + ": the WAV has no data chunk");
}

}  // namespace

bool decodeSound(std::span<const std::uint8_t> bytes, const std::string& name, SoundClip& out,
                 std::string* error) {
  // Cleared first, and filled only once decoding has succeeded, so a failure leaves an empty clip.
  out = SoundClip{};
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
      std::memcmp(bytes.data() + 8, "WAVE", 4) == 0) {
    return decodeWav(bytes, name, out, error);
  }
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
      return fail(error, name + ": too large");
    int channels = 0, rate = 0;
    short* pcm = nullptr;
    const int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()),
                                                &channels, &rate, &pcm);
    if (frames <= 0 || pcm == nullptr || channels < 1 || rate <= 0) {
      // free() accepts null, so this serves both a failed decode and an unusable result.
      std::free(pcm);
      return fail(error, name + ": the Ogg Vorbis stream cannot be decoded");
    }
    out.sampleRate = rate;
    toMono(pcm, static_cast<std::size_t>(frames), channels, out);
    std::free(pcm);
    return true;
  }
  return fail(error, name + ": neither a WAV nor an Ogg Vorbis file");
}

bool loadSound(const std::string& folder, const std::string& stem, SoundClip& out,
               std::string* error) {
  for (const char* extension : {".ogg", ".wav"}) {
    const std::string path = folder + "/" + stem + extension;
    // Through the platform's reader, which on the page reads the downloaded asset pack.
    std::string text;
    if (platform::readWholeFile(path, text) != platform::ReadFile::Done) continue;
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // The first file that can be read decides: a broken Ogg file is an error, even with a good WAV
    // beside it.
    return decodeSound(bytes, path, out, error);
  }
  return fail(error, folder + "/" + stem + ".ogg (or .wav) is missing");
}

}  // namespace audio
