#include "app/presentation/feedback_table.h"

#include <array>

namespace presentation {

namespace {

using Kind = ValueMatch::Kind;

constexpr ValueMatch text(std::string_view key, std::string_view value) {
  return {Kind::Text, key, value, false, 0.0};
}
constexpr ValueMatch flag(std::string_view key, bool value) {
  return {Kind::Flag, key, {}, value, 0.0};
}
constexpr ValueMatch number(std::string_view key, double value) {
  return {Kind::Number, key, {}, false, value};
}

constexpr Effects sound(Sound s) {
  Effects e;
  e.sound = s;
  return e;
}

constexpr Effects throwEffects() {
  Effects e = sound(Sound::Whoosh);
  e.pitchJitter = 0.12f;
  return e;
}

constexpr Effects eatenEffects() {
  Effects e = sound(Sound::Munch);
  e.pitchJitter = 0.06f;
  e.shake = 0.035f;
  e.hitStop = 0.06f;
  return e;
}

constexpr Effects zoneEffects() {
  Effects e;
  e.popText = true;
  e.burst = true;
  return e;
}

constexpr Effects hitEffects() {
  Effects e;
  e.flash = true;
  return e;
}

constexpr Effects deathEffects() {
  Effects e = sound(Sound::Pop);
  e.shake = 0.08f;
  return e;
}

constexpr Effects hostageEffects() {
  Effects e = sound(Sound::Hostage);
  e.hostageCause = true;
  return e;
}

constexpr Effects winEffects() {
  Effects e = sound(Sound::Fanfare);
  e.confetti = true;
  e.music = Music::Stop;
  e.winPanel = true;
  return e;
}

constexpr Effects loseEffects() {
  Effects e = sound(Sound::Sting);
  e.music = Music::Stop;
  e.losePanel = true;
  return e;
}

constexpr Effects musicStart() {
  Effects e;
  e.music = Music::Start;
  return e;
}

constexpr Effects resetEffects() {
  Effects e;
  e.music = Music::Stop;
  e.reset = true;
  return e;
}

constexpr std::array<FeedbackRule, 14> kTable{{
    {"haptic", text("name", "rigid"), {}, Role::Any, throwEffects()},
    {"haptic", text("name", "heavy"), {}, Role::Any, eatenEffects()},
    {"dissolve", {}, {}, Role::EatenZone, zoneEffects()},
    {"ragdoll.hit", {}, {}, Role::Any, hitEffects()},
    {"ragdoll.refused", {}, {}, Role::Any, hitEffects()},
    {"anim.speed", number("speed", 0.0), {}, Role::Enemy, deathEffects()},
    {"spawn", text("template", "debris"), {}, Role::Any, sound(Sound::Debris)},
    {"anim.bool", text("name", "Run"), flag("value", true), Role::Enemy, sound(Sound::Charge)},
    {"object.active", flag("active", true), {}, Role::HostageEffect, hostageEffects()},
    {"view.show", {}, {}, Role::WinView, winEffects()},
    {"view.show", {}, {}, Role::LoseView, loseEffects()},
    {"control.press", {}, {}, Role::Any, sound(Sound::Tap)},
    {"control.press", text("name", "play"), {}, Role::Any, musicStart()},
    {"scene.load", {}, {}, Role::Any, resetEffects()},
}};

constexpr std::array<std::string_view, kSoundCount> kSoundNames{
    "",       "whoosh",  "munch", "pop", "debris", "hostage",
    "charge", "fanfare", "sting", "tap", "music"};

}  // namespace

std::string_view soundName(Sound sound) noexcept {
  const auto i = static_cast<std::size_t>(sound);
  return i < kSoundNames.size() ? kSoundNames[i] : std::string_view{};
}

std::span<const FeedbackRule> feedbackTable() noexcept {
  return kTable;
}

}  // namespace presentation
