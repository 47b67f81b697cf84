// AudioDevice: the game's sounds played through OpenAL (openal-soft on the desktop, emscripten's
// OpenAL over Web Audio on the page). Opening it loads every sound of assets/sounds/; where no
// audio device exists it says so once and stays silent, and every call is then a no-op. Effects
// share a small pool of sources; the music loop has its own.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "app/audio/sound_clip.h"
#include "app/presentation/presentation.h"

namespace audio {

class AudioDevice final : public presentation::SoundOutput {
 public:
  using Warn = std::function<void(const std::string&)>;

  AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  ~AudioDevice() override;

  // Decodes the sounds of `soundsFolder` ahead of open(), which then only hands them to the
  // device (the page decodes early and opens on the first touch). False with the reason.
  bool prepare(const std::string& soundsFolder, std::string* error);
  // Opens the default device with the prepared sounds (preparing them first if need be). False
  // (after one call of `warn`) when there is no device or the sounds cannot be read: the game
  // then plays silent.
  bool open(const std::string& soundsFolder, const Warn& warn);
  [[nodiscard]] bool isOpen() const noexcept { return context_ != nullptr; }

  void play(presentation::Sound sound, float pitch) override;
  void music(bool playing) override;
  void setMuted(bool muted);
  [[nodiscard]] bool muted() const noexcept { return muted_; }

 private:
  void close();

  std::array<SoundClip, presentation::kSoundCount> clips_{};
  bool prepared_ = false;
  void* device_ = nullptr;   // ALCdevice
  void* context_ = nullptr;  // ALCcontext
  std::array<unsigned, presentation::kSoundCount> buffers_{};
  std::array<unsigned, 12> sources_{};
  std::size_t nextSource_ = 0;
  unsigned musicSource_ = 0;
  bool musicWanted_ = false;
  bool muted_ = false;
};

}  // namespace audio
