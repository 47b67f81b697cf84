// The names that bind the game logic to the level scene: tags, the body zone table, animation
// parameters, stored integer keys, delayed-call names and haptic kinds. Every name is exact and
// case-sensitive; many are French or dialect words, kept as the scenes spell them.
#pragma once

#include <array>
#include <string_view>

#include "platform/services.h"

namespace game {

namespace tags {
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kEnemy = "Enemy";
inline constexpr std::string_view kHostage = "Hostage";
inline constexpr std::string_view kInsect = "Insect";
inline constexpr std::string_view kGround = "Ground";
}  // namespace tags

// An enemy's six body zones, recognised by the tag of their collider.
struct BodyZone {
  int index;
  std::string_view tag;
  std::string_view part;
};
inline constexpr std::array<BodyZone, 6> kBodyZones{{
    {0, "Rass", "head"},
    {1, "Kricha", "belly"},
    {2, "Yeddroite", "right hand"},
    {3, "Yedgauche", "left hand"},
    {4, "Rjaldroite", "right leg"},
    {5, "Rjalgauche", "left leg"},
}};
inline constexpr int kBodyZoneCount = 6;

// The body zone index of a zone tag, or -1.
constexpr int bodyZoneIndex(std::string_view tag) {
  for (const auto& z : kBodyZones) {
    if (z.tag == tag) return z.index;
  }
  return -1;
}

namespace params {
inline constexpr std::string_view kRun = "Run";                    // bool
inline constexpr std::string_view kJump = "Jump";                  // trigger
inline constexpr std::string_view kShoot = "Shoot";                // trigger
inline constexpr std::string_view kShootadroite = "Shootadroite";  // bool
inline constexpr std::string_view kHappy = "Happy";                // trigger
}  // namespace params

namespace keys {
inline constexpr std::string_view kLevel = "Level";            // levels completed so far
inline constexpr std::string_view kLeveltrash = "Leveltrash";  // level-table counter
}  // namespace keys

namespace delayed {
inline constexpr std::string_view kPlayercontinuerun = "playercontinuerun";  // 2 s
inline constexpr std::string_view kAntwalk = "antwalk";                      // delaying + 1 s
inline constexpr std::string_view kScaledownn = "scaledownn";                // 1 s
}  // namespace delayed

namespace haptics {
inline constexpr platform::HapticKind kHeavyImpact = platform::HapticKind::HeavyImpact;  // 6
inline constexpr platform::HapticKind kRigidImpact = platform::HapticKind::RigidImpact;  // 7
}  // namespace haptics

}  // namespace game
