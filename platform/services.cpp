#include "platform/services.h"

#include "platform/recorder.h"

namespace platform {

namespace {
std::uint64_t splitmix(std::uint64_t& x) noexcept {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) noexcept {
  return (x << k) | (x >> (64 - k));
}
}  // namespace

void Random::reseed(std::uint64_t seed) noexcept {
  std::uint64_t x = seed;
  for (auto& s : state_) s = splitmix(x);
}

std::uint64_t Random::next() noexcept {
  // xoshiro256**
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

int Random::range(int low, int high) noexcept {
  if (high <= low) return low;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low);
  // Rejection keeps the draw uniform.
  const std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
  std::uint64_t r = next();
  while (r >= limit) r = next();
  return static_cast<int>(static_cast<std::int64_t>(low) + static_cast<std::int64_t>(r % span));
}

float Random::unit() noexcept {
  return static_cast<float>(next() >> 40) / 16777216.0f;
}

void Quality::setLevel(int level, bool applyExpensiveChanges) {
  level_ = level < 0 ? 0 : (level >= kLevelCount ? kLevelCount - 1 : level);
  recorder_->record("quality.level", "", [&] {
    return nlohmann::json{{"level", level_}, {"expensive", applyExpensiveChanges}};
  });
}

void Quality::setMaximumLod(int lod) {
  maximumLod_ = lod < 0 ? 0 : lod;
  recorder_->record("quality.maxlod", "", [&] { return nlohmann::json{{"lod", maximumLod_}}; });
}

void Haptics::play(HapticKind kind) {
  recorder_->record("haptic", "", [&] {
    return nlohmann::json{{"kind", static_cast<int>(kind)},
                          {"name", kind == HapticKind::HeavyImpact ? "heavy" : "rigid"}};
  });
  if (sink_) sink_(kind);
}

void Analytics::gameStarted(std::optional<std::string> level) {
  recorder_->record("analytics.start", "", [&] {
    return nlohmann::json{{"level", level ? nlohmann::json(*level) : nlohmann::json(nullptr)}};
  });
  Call c{"game_started", std::move(level), false, 0.0f};
  for (auto& s : sinks_) s(c);
}

void Analytics::gameFinished(bool completed, float score) {
  recorder_->record("analytics.finish", "", [&] {
    return nlohmann::json{{"completed", completed}, {"score", score}};
  });
  Call c{"game_finished", std::nullopt, completed, score};
  for (auto& s : sinks_) s(c);
}

}  // namespace platform
