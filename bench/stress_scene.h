// A scene built in code for stress benchmarks: enemies with their six zones, props, and insect
// bullets in flight or at rest, spread over a field, so that physics and the game logic carry a
// known number of colliders.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace bench {

struct StressCounts {
  int bullets = 1000;
  int enemies = 100;
  int props = 100;
};

inline nlohmann::json stressEnemy(const std::string& id, float x, float z) {
  using nlohmann::json;
  static const char* tags[6] = {"Rass",      "Kricha",     "Yeddroite",
                                "Yedgauche", "Rjaldroite", "Rjalgauche"};
  json children = json::array();
  json bars = json::array();
  for (int i = 0; i < 6; ++i) {
    const std::string zid = id + "_z" + std::to_string(i);
    children.push_back({{"id", zid},
                        {"tag", tags[i]},
                        {"position", {0.3 * (i % 3) - 0.3, 0.4 + 0.45 * (i / 3), 0}},
                        {"components",
                         {{{"type", "Collider"}, {"size", {0.3, 0.4, 0.3}}, {"isTrigger", true}},
                          {{"type", "DissolveActivator"}}}},
                        {"children", {{{"id", zid + "_ins"}, {"active", false}}}}});
    bars.push_back({{"Body", {zid}}, {"Insect", {zid + "_ins"}}, {"mfxActivator", zid}});
  }
  children.push_back({{"id", id + "_face"}, {"components", {{{"type", "SpriteRenderer"}}}}});
  json texture = {{"name", "face"}, {"file", "face.png"}, {"width", 64}, {"height", 64}};
  return {{"id", id},
          {"tag", "Enemy"},
          {"position", {x, 0, z}},
          {"components",
           {{{"type", "Collider"},
             {"shape", "capsule"},
             {"center", {0, 1, 0}},
             {"size", {0.45, 2, 1}},
             {"isTrigger", true}},
            {{"type", "Animator"}},
            {{"type", "Enemy"},
             {"happyangry", {texture, texture}},
             {"dieskeleton", "skeleton"},
             {"debrivfx", "skeleton"},
             {"Enemyspeed", 2.0},
             {"Bodyinsect", bars},
             {"Faceexpresion", id + "_face"}}}},
          {"children", children}};
}

// A square field; bullets sit in rows above it, every other one moving.
inline std::string stressSceneJson(const StressCounts& counts) {
  using nlohmann::json;
  json objects = json::array();
  objects.push_back({{"id", "ground"},
                     {"tag", "Ground"},
                     {"position", {0, -0.5, 0}},
                     {"components", {{{"type", "Collider"}, {"size", {400, 1, 400}}}}}});
  for (int i = 0; i < counts.enemies; ++i) {
    objects.push_back(stressEnemy("e" + std::to_string(i), float(i % 10) * 12.0f - 60.0f,
                                  float(i / 10) * 12.0f - 60.0f));
  }
  for (int i = 0; i < counts.props; ++i) {
    objects.push_back(
        {{"id", "p" + std::to_string(i)},
         {"position", {float(i % 10) * 12.0f - 54.0f, 0, float(i / 10) * 12.0f - 54.0f}},
         {"components",
          {{{"type", "Collider"}, {"center", {0, 0.5, 0}}, {"isTrigger", true}},
           {{"type", "Rigidbody"}},
           {{"type", "Rigidbodyactivate"}}}}});
  }
  for (int i = 0; i < counts.bullets; ++i) {
    objects.push_back(
        {{"id", "b" + std::to_string(i)},
         {"tag", "Insect"},
         {"position",
          {float(i % 40) * 3.0f - 60.0f, 3.0f + float(i % 3), float(i / 40) * 3.0f - 60.0f}},
         {"components",
          {{{"type", "Collider"}, {"shape", "sphere"}, {"size", {0.35, 1, 1}}, {"isTrigger", true}},
           {{"type", "Insectscript"}, {"hitForce", 3.0}}}}});
  }
  json templates = json::array({{{"id", "skeleton"}}});
  return json{{"objects", objects}, {"templates", templates}}.dump();
}

}  // namespace bench
