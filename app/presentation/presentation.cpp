#include "app/presentation/presentation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "enemies/enemy.h"
#include "enemies/hostage.h"
#include "flow/uimanager.h"
#include "platform/game_object.h"
#include "platform/spline.h"
#include "platform/views.h"
#include "runner/player.h"

namespace presentation {

namespace {

constexpr double kFlashSeconds = 0.12;
constexpr double kPunchSeconds = 0.18;
constexpr float kPunchScale = 0.14f;
constexpr double kTurnSeconds = 0.6;  // the camera's turn towards a loss's cause

bool valueMatches(const ValueMatch& match, const nlohmann::json& data) {
  if (match.kind == ValueMatch::Kind::None) return true;
  // Keys are looked up without building a string: find() wants one, iteration does not.
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() != match.key) continue;
    const nlohmann::json& v = it.value();
    switch (match.kind) {
      case ValueMatch::Kind::Text:
        return v.is_string() && v.get_ref<const std::string&>() == match.text;
      case ValueMatch::Kind::Flag:
        return v.is_boolean() && v.get<bool>() == match.flag;
      case ValueMatch::Kind::Number:
        return v.is_number() && v.get<double>() == match.number;
      case ValueMatch::Kind::None:
        return true;
    }
  }
  return false;
}

const nlohmann::json* field(const nlohmann::json& data, std::string_view key) {
  for (auto it = data.begin(); it != data.end(); ++it) {
    if (it.key() == key) return &it.value();
  }
  return nullptr;
}

bool sameObject(const platform::View* view, const std::string& id) {
  return view != nullptr && view->gameObject().id() == id;
}

std::string_view soundEffectName(Sound sound) {
  switch (sound) {
    case Sound::Whoosh:
      return "sound.whoosh";
    case Sound::Munch:
      return "sound.munch";
    case Sound::Pop:
      return "sound.pop";
    case Sound::Debris:
      return "sound.debris";
    case Sound::Hostage:
      return "sound.hostage";
    case Sound::Charge:
      return "sound.charge";
    case Sound::Fanfare:
      return "sound.fanfare";
    case Sound::Sting:
      return "sound.sting";
    case Sound::Tap:
      return "sound.tap";
    case Sound::Music:
      return "sound.music";
    case Sound::None:
      break;
  }
  return "sound.none";
}

}  // namespace

const char* loseCauseText(LoseCause cause) noexcept {
  switch (cause) {
    case LoseCause::Hostage:
      return "You hit a hostage!";
    case LoseCause::Caught:
      return "They got you!";
    case LoseCause::None:
      break;
  }
  return "";
}

Presentation::Presentation(std::uint64_t seed) : random_(seed == 0 ? 1 : seed) {
  soundFrame_.fill(std::numeric_limits<std::uint64_t>::max());
  popAt_.fill(-1e9);
  burstAt_.fill(-1e9);
  hostageEffects_.reserve(16);
}

void Presentation::attach(platform::World& world) {
  world_ = &world;
  // Only the events the table names: the others are never built for us.
  std::vector<std::string> names;
  for (const FeedbackRule& rule : feedbackTable()) {
    if (std::find(names.begin(), names.end(), rule.event) == names.end()) {
      names.emplace_back(rule.event);
    }
  }
  world.recorder().addSink([this](const platform::Event& e) { onEvent(e); }, std::move(names));
}

float Presentation::random01() noexcept {
  // xorshift64*: the presentation's own numbers, never the game's.
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  const std::uint64_t r = random_ * 0x2545F4914F6CDD1Dull;
  return static_cast<float>(r >> 40) / static_cast<float>(1u << 24);
}

void Presentation::onEvent(const platform::Event& event) {
  if (event.frame != frame_) {
    frame_ = event.frame;
    eatenThisFrame_ = 0;
    hostageThisFrame_ = false;
  }
  if (event.name == "spawn") {
    if (const auto* p = field(event.data, "position");
        p != nullptr && p->is_array() && p->size() == 3) {
      lastSpawn_ = platform::Vec3((*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>());
    }
  }
  for (const FeedbackRule& rule : feedbackTable()) {
    if (rule.event != event.name || !matches(rule, event)) continue;
    apply(rule.effects, event);
  }
}

bool Presentation::matches(const FeedbackRule& rule, const platform::Event& event) {
  return valueMatches(rule.first, event.data) && valueMatches(rule.second, event.data) &&
         hasRole(rule.role, event);
}

bool Presentation::hasRole(Role role, const platform::Event& event) {
  switch (role) {
    case Role::Any:
      return true;
    case Role::EatenZone:
      return eatenThisFrame_ > 0;
    case Role::Enemy: {
      const platform::GameObject* o = world_ != nullptr ? world_->find(event.object) : nullptr;
      return o != nullptr && o->getComponent<game::Enemy>() != nullptr;
    }
    case Role::WinView:
    case Role::LoseView: {
      const game::Uimanager* ui = game::Uimanager::Uimanagerscript.get();
      if (ui == nullptr) return false;
      return sameObject(role == Role::WinView ? ui->Gamewin.get() : ui->Gamelose.get(),
                        event.object);
    }
    case Role::HostageEffect:
      resolveHostageEffects();
      return std::any_of(hostageEffects_.begin(), hostageEffects_.end(),
                         [&](const platform::GameObject* o) { return o->id() == event.object; });
  }
  return false;
}

void Presentation::resolveHostageEffects() {
  if (hostageEffectsKnown_ || world_ == nullptr) return;
  hostageEffects_.clear();
  for (const auto& object : world_->objects()) {
    const auto* hostage = object->getComponent<game::Hostage>();
    if (hostage == nullptr) continue;
    if (platform::GameObject* effect = hostage->Insecteffect.get())
      hostageEffects_.push_back(effect);
  }
  hostageEffectsKnown_ = true;
}

platform::Vec3 Presentation::eventPosition(const platform::Event& event) const {
  if (const auto* p = field(event.data, "position");
      p != nullptr && p->is_array() && p->size() == 3) {
    return platform::Vec3((*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>());
  }
  if (world_ != nullptr) {
    if (const platform::GameObject* o = world_->find(event.object))
      return o->transform().position();
  }
  return platform::Vec3(0.0f);
}

void Presentation::started(std::string_view effect, std::uint64_t frame) const {
  if (log_) log_(effect, frame);
}

void Presentation::apply(const Effects& e, const platform::Event& event) {
  if (e.reset) {
    reset();
    started("reset", event.frame);
  }
  if (e.sound != Sound::None) {
    const auto slot = static_cast<std::size_t>(e.sound);
    // Several enemies charging in one frame make one sound, not a pile of them.
    if (soundFrame_[slot] != event.frame) {
      soundFrame_[slot] = event.frame;
      const float pitch = 1.0f + e.pitchJitter * (2.0f * random01() - 1.0f);
      if (sound_ != nullptr) sound_->play(e.sound, pitch);
      started(soundEffectName(e.sound), event.frame);
    }
  }
  if (e.sound == Sound::Whoosh) throwOrigin_ = lastSpawn_;
  if (e.sound == Sound::Munch) ++eatenThisFrame_;
  if (e.shake > 0.0f) {
    const float angle = 6.2831853f * random01();
    shakes_[nextShake_] = {e.shake, now_, platform::Vec2(std::cos(angle), std::sin(angle))};
    nextShake_ = (nextShake_ + 1) % shakes_.size();
    started("shake", event.frame);
  }
  if (e.hitStop > 0.0f) {
    holdUntil_ = std::max(holdUntil_, now_ + static_cast<double>(e.hitStop));
    started("hitstop", event.frame);
  }
  if (e.flash && world_ != nullptr) {
    if (platform::GameObject* o = world_->find(event.object)) {
      hitObject_ = o->ref();
      hitAt_ = now_;
      started("flash", event.frame);
    }
  }
  if (e.popText || e.burst) {
    const platform::Vec3 at = eventPosition(event);
    if (e.popText) {
      pops_[nextPop_] = {at, 0.0f, "Yum!"};
      popAt_[nextPop_] = now_;
      nextPop_ = (nextPop_ + 1) % pops_.size();
      started("pop", event.frame);
    }
    if (e.burst) {
      platform::Vec3 direction = at - throwOrigin_;
      const float length = glm::length(direction);
      direction = length > 1e-4f ? direction / length : platform::Vec3(0.0f, 0.0f, 1.0f);
      bursts_[nextBurst_] = {at, direction, 0.0f, static_cast<unsigned>(random01() * 65535.0f)};
      burstAt_[nextBurst_] = now_;
      nextBurst_ = (nextBurst_ + 1) % bursts_.size();
      started("burst", event.frame);
    }
    // One pop answers one eaten-zone haptic.
    if (e.popText && eatenThisFrame_ > 0) --eatenThisFrame_;
  }
  if (e.music != Music::Keep) {
    const bool on = e.music == Music::Start;
    if (on != playing_) {
      playing_ = on;
      if (sound_ != nullptr) sound_->music(on);
      started(on ? "music.start" : "music.stop", event.frame);
    }
  }
  if (e.winPanel) {
    result_ = render::ResultPanel::Win;
    resultAt_ = now_;
    started("panel.win", event.frame);
  }
  if (e.confetti) started("confetti", event.frame);
  if (e.losePanel) {
    result_ = render::ResultPanel::Lose;
    resultAt_ = now_;
    losePending_ = true;
    started("panel.lose", event.frame);
  }
  if (e.hostageCause) {
    hostageThisFrame_ = true;
    causeAt_ = eventPosition(event);
  }
}

void Presentation::afterStep() {
  if (losePending_) settleLoss();
}

void Presentation::settleLoss() {
  losePending_ = false;
  // A hostage's effect in the frame the lose view showed: the insect hit it. Otherwise the only
  // other way to lose, an enemy reached the character.
  cause_ = hostageThisFrame_ ? LoseCause::Hostage : LoseCause::Caught;
  started(cause_ == LoseCause::Hostage ? "cause.hostage" : "cause.caught", frame_);
}

bool Presentation::muteControlShown() const noexcept {
  const platform::GameObject* play = playControl_.get();
  return play != nullptr && play->activeInHierarchy() && result_ == render::ResultPanel::None;
}

void Presentation::reset() {
  // The start view is where the play control is; the scene's objects exist at its load.
  playControl_ = nullptr;
  if (world_ != nullptr) {
    for (const auto& object : world_->objects()) {
      const auto* button = object->getComponent<platform::Button>();
      if (button != nullptr && button->name == "play") {
        playControl_ = object->ref();
        break;
      }
    }
  }
  shakes_.fill({});
  pops_.fill({});
  popAt_.fill(-1e9);
  bursts_.fill({});
  burstAt_.fill(-1e9);
  hitObject_ = nullptr;
  hitAt_ = -1.0;
  holdUntil_ = -1.0;
  result_ = render::ResultPanel::None;
  cause_ = LoseCause::None;
  losePending_ = false;
  hostageEffectsKnown_ = false;
  hostageEffects_.clear();
  eatenThisFrame_ = 0;
}

void Presentation::advance(double seconds) noexcept {
  if (seconds > 0.0) now_ += seconds;
}

void Presentation::fill(render::FeedbackFrame& out) const {
  out = render::FeedbackFrame{};
  // Shakes add up, but never past the cap, so a target never leaves where the player aimed.
  platform::Vec2 shake(0.0f);
  for (const Shake& s : shakes_) {
    const double age = now_ - s.start;
    if (s.start < 0.0 || age >= kShakeSeconds) continue;
    const auto fade = static_cast<float>(1.0 - age / kShakeSeconds);
    const auto wobble = static_cast<float>(std::sin(age * 95.0));
    shake += s.direction * (s.strength * fade * wobble);
  }
  const float length = glm::length(shake);
  out.shake = length > kMaxShake ? shake * (kMaxShake / length) : shake;

  if (const platform::GameObject* hit = hitObject_.get(); hit != nullptr && hitAt_ >= 0.0) {
    const double age = now_ - hitAt_;
    if (age < kPunchSeconds) {
      out.hitObject = hit;
      out.flash =
          age < kFlashSeconds ? static_cast<float>(0.85 * (1.0 - age / kFlashSeconds)) : 0.0f;
      out.punch =
          1.0f + kPunchScale * static_cast<float>(std::sin(3.14159265 * age / kPunchSeconds));
      out.punchCentre = hit->transform().position();
    }
  }
  for (std::size_t i = 0; i < pops_.size(); ++i) {
    const double age = now_ - popAt_[i];
    if (age < 0.0 || age >= render::FeedbackFrame::kPopSeconds) continue;
    out.pops[out.popCount] = pops_[i];
    out.pops[out.popCount].age = static_cast<float>(age);
    ++out.popCount;
  }
  for (std::size_t i = 0; i < bursts_.size(); ++i) {
    const double age = now_ - burstAt_[i];
    if (age < 0.0 || age >= render::FeedbackFrame::kBurstSeconds) continue;
    out.bursts[out.burstCount] = bursts_[i];
    out.bursts[out.burstCount].age = static_cast<float>(age);
    ++out.burstCount;
  }
  if (const game::Uimanager* ui = game::Uimanager::Uimanagerscript.get()) {
    if (const platform::View* v = ui->Gamewin.get()) out.winView = &v->gameObject();
    if (const platform::View* v = ui->Gamelose.get()) out.loseView = &v->gameObject();
    out.levelLabel = ui->LevelLabel.get();
  }
  out.muteShown = muteControlShown();
  out.result = result_;
  out.resultAge = static_cast<float>(now_ - resultAt_);
  if (result_ == render::ResultPanel::Lose) {
    out.resultCause = loseCauseText(cause_);
    // An enemy that got the character stands where the camera already looks; a hostage hit is
    // off to the side, and the camera turns to it.
    if (cause_ == LoseCause::Hostage) {
      out.lookAt = causeAt_;
      out.lookWeight = static_cast<float>(std::clamp((now_ - resultAt_) / kTurnSeconds, 0.0, 1.0));
      out.lookWeight = out.lookWeight * out.lookWeight * (3.0f - 2.0f * out.lookWeight);
    }
  }
  if (playing_ || result_ != render::ResultPanel::None) {
    if (const game::Player* player = game::Player::Playerscript.get()) {
      if (auto* follower = player->gameObject().getComponent<platform::SplineFollower>()) {
        if (platform::Spline* spline = follower->spline.get()) {
          const float total = spline->curve().length();
          if (total > 0.0f) out.progress = std::clamp(follower->distance() / total, 0.0f, 1.0f);
        }
      }
    }
  }
}

}  // namespace presentation
