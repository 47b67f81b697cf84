// Tests of the model reader: the shipped models have what the game plays and their parts sit in
// the enemy's body zones; broken files (missing, cut short, not glTF, without a clip or a joint,
// with indices that point outside their data) are refused with one line that names the file;
// random mutations of a sound model are read or refused, never a crash, and whatever is read
// holds together.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flow/game_types.h"
#include "platform/model_file.h"
#include "platform/scene_description.h"
#include "platform/type_registry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string modelPath(const std::string& name) {
  return std::string(ASSETS_DIR) + "/models/" + name;
}

Bytes readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t word(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void putWord(Bytes& b, std::uint32_t v) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}

// A .glb as its JSON document and its binary chunk, and back.
struct Glb {
  std::string json;
  Bytes bin;

  static Glb split(const Bytes& b) {
    Glb g;
    const std::uint32_t jsonLength = word(b, 12);
    g.json.assign(reinterpret_cast<const char*>(b.data()) + 20, jsonLength);
    const std::size_t binAt = 20 + jsonLength;
    const std::uint32_t binLength = word(b, binAt);
    g.bin.assign(b.begin() + static_cast<std::ptrdiff_t>(binAt + 8),
                 b.begin() + static_cast<std::ptrdiff_t>(binAt + 8 + binLength));
    return g;
  }
  [[nodiscard]] Bytes join() const {
    std::string text = json;
    while (text.size() % 4 != 0) text += ' ';
    Bytes out;
    putWord(out, 0x46546C67);
    putWord(out, 2);
    putWord(out, static_cast<std::uint32_t>(12 + 8 + text.size() + 8 + bin.size()));
    putWord(out, static_cast<std::uint32_t>(text.size()));
    putWord(out, 0x4E4F534A);
    out.insert(out.end(), text.begin(), text.end());
    putWord(out, static_cast<std::uint32_t>(bin.size()));
    putWord(out, 0x004E4942);
    out.insert(out.end(), bin.begin(), bin.end());
    return out;
  }
};

Bytes edited(const Bytes& original, const std::function<void(nlohmann::json&)>& edit) {
  Glb g = Glb::split(original);
  nlohmann::json doc = nlohmann::json::parse(g.json);
  edit(doc);
  g.json = doc.dump();
  return g.join();
}

// What the renderer relies on in any model the reader accepts.
void expectSound(const platform::ModelData& m, const std::string& label) {
  ASSERT_FALSE(m.indices.empty()) << label;
  ASSERT_EQ(m.indices.size() % 3, 0u) << label;
  for (auto i : m.indices) ASSERT_LT(i, m.vertices.size()) << label;
  ASSERT_LE(m.joints.size(), platform::kMaxModelJoints) << label;
  for (std::size_t j = 0; j < m.joints.size(); ++j) {
    ASSERT_LT(m.joints[j].parent, static_cast<int>(j)) << label << ": parents come first";
  }
  for (const auto& v : m.vertices) {
    for (int k = 0; k < 4; ++k) {
      if (m.skinned() && v.weights[k] > 0.0f) {
        ASSERT_LT(v.joints[k], static_cast<float>(m.joints.size())) << label;
      }
    }
  }
  for (const auto& clip : m.clips) {
    for (const auto& c : clip.channels) {
      ASSERT_GE(c.joint, 0) << label;
      ASSERT_LT(c.joint, static_cast<int>(m.joints.size())) << label;
      ASSERT_FALSE(c.times.empty()) << label;
      ASSERT_EQ(c.times.size(), c.values.size()) << label;
    }
  }
}

TEST(ModelFile, ShippedCharactersHaveEveryJointAndClipTheGamePlays) {
  for (const char* name : {"hero.glb", "enemy.glb", "hostage.glb"}) {
    platform::ModelData m;
    std::string error;
    ASSERT_TRUE(platform::readModelFile(modelPath(name), m, &error)) << error;
    EXPECT_EQ(platform::missingCharacterParts(m), "") << name;
    expectSound(m, name);
    // Every clip moves something, over a time a player can see.
    for (const auto& clip : m.clips) {
      EXPECT_FALSE(clip.channels.empty()) << name << " " << clip.name;
      EXPECT_GT(clip.duration, 0.1f) << name << " " << clip.name;
    }
  }
  for (const char* name : {"insect.glb", "insect_swarm.glb", "debris.glb", "skeleton.glb"}) {
    platform::ModelData m;
    std::string error;
    ASSERT_TRUE(platform::readModelFile(modelPath(name), m, &error)) << error;
    EXPECT_FALSE(m.skinned()) << name;
    expectSound(m, name);
  }
}

TEST(ModelFile, MirroredIntoTheGamesSpaceWithTheRightArmOnPlusX) {
  platform::ModelData m;
  std::string error;
  ASSERT_TRUE(platform::readModelFile(modelPath("enemy.glb"), m, &error)) << error;
  const int right = m.jointIndex("hand_r");
  ASSERT_GE(right, 0);
  // The inverse bind matrix takes the joint's place back to the origin.
  const glm::vec3 place = -glm::vec3(m.joints[static_cast<std::size_t>(right)].inverseBind[3]);
  EXPECT_GT(place.x, 0.3f) << "the right hand is at +x, where the game's right-hand zone is";
  // Faces still wind counter-clockwise seen from outside after the mirror: a triangle's winding
  // normal points the way its vertices' normals do.
  int agreeing = 0;
  for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const auto& a = m.vertices[m.indices[t]];
    const auto& b = m.vertices[m.indices[t + 1]];
    const auto& c = m.vertices[m.indices[t + 2]];
    const glm::vec3 wound = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::dot(wound, a.normal) > 0.0f) ++agreeing;
  }
  EXPECT_EQ(agreeing, static_cast<int>(m.indices.size() / 3));
}

// The enemy template's zones (collider boxes and spheres, and the joint each look names) from
// the shipped scene, and the enemy model's vertices of each part: most of a part's vertices
// lie inside its zone, so what the player aims at is where the insect lands.
TEST(ModelFile, EnemyPartsLineUpWithTheZoneColliders) {
  game::registerGameTypes();
  const auto scene = platform::loadSceneFile(std::string(ASSETS_DIR) + "/game.json");
  const platform::ObjectDescription* enemy = nullptr;
  std::function<void(const platform::ObjectDescription&)> find =
      [&](const platform::ObjectDescription& d) {
        if (enemy == nullptr && d.tag == "Enemy" && d.look.is_object()) enemy = &d;
        for (const auto& c : d.children) find(c);
      };
  for (const auto& d : scene->objects) find(d);
  ASSERT_NE(enemy, nullptr);
  ASSERT_EQ(enemy->look.value("model", ""), "models/enemy.glb");
  platform::ModelData m;
  std::string error;
  ASSERT_TRUE(platform::readModelFile(modelPath("enemy.glb"), m, &error)) << error;

  // Each zone's joint, then each vertex goes to the zone of its nearest joint at or above it
  // that a zone names (the renderer's rule); vertices above every zone (the hips) are left out.
  std::vector<const platform::ObjectDescription*> zoneOfJoint(m.joints.size(), nullptr);
  for (const auto& zone : enemy->children) {
    if (!zone.look.is_object() || !zone.look.contains("part")) continue;
    const int joint = m.jointIndex(zone.look["part"].get<std::string>());
    ASSERT_GE(joint, 0) << zone.id;
    zoneOfJoint[static_cast<std::size_t>(joint)] = &zone;
  }
  // Per zone: the bounds of its part's vertices against the zone's own bounds.
  struct Bounds {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};
  };
  std::map<const platform::ObjectDescription*, Bounds> parts;
  for (const auto& v : m.vertices) {
    const platform::ObjectDescription* zone = nullptr;
    for (int j = static_cast<int>(v.joints[0]); j >= 0 && zone == nullptr;
         j = m.joints[static_cast<std::size_t>(j)].parent) {
      zone = zoneOfJoint[static_cast<std::size_t>(j)];
    }
    if (zone == nullptr) continue;
    Bounds& b = parts[zone];
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  EXPECT_EQ(parts.size(), 6u) << "every zone has vertices of its own";
  for (const auto& [zone, part] : parts) {
    const platform::ComponentDescription* collider = nullptr;
    for (const auto& c : zone->components) {
      if (c.type != nullptr && c.type->name == "Collider") collider = &c;
    }
    ASSERT_NE(collider, nullptr) << zone->id;
    const auto& size = collider->fields["size"];
    const glm::vec3 half =
        collider->fields.value("shape", "box") == "sphere"
            ? glm::vec3(size[0].get<float>())
            : 0.5f * glm::vec3(size[0].get<float>(), size[1].get<float>(), size[2].get<float>());
    const glm::vec3 zoneMin = zone->position - half;
    const glm::vec3 zoneMax = zone->position + half;
    // The part covers most of its zone on every axis and reaches little beyond it (hair, a
    // shoe's toe), so an insect that hits the zone lands on the part the player aimed at.
    constexpr float kReach = 0.25f;
    for (int axis = 0; axis < 3; ++axis) {
      const float covered =
          std::min(part.max[axis], zoneMax[axis]) - std::max(part.min[axis], zoneMin[axis]);
      EXPECT_GE(covered, 0.6f * (zoneMax[axis] - zoneMin[axis])) << zone->id << " axis " << axis;
      EXPECT_GE(part.min[axis], zoneMin[axis] - kReach) << zone->id << " axis " << axis;
      EXPECT_LE(part.max[axis], zoneMax[axis] + kReach) << zone->id << " axis " << axis;
    }
  }
}

struct Refusal {
  const char* label;
  std::function<Bytes(const Bytes&)> make;
  const char* expected;    // a piece of the message
  bool character = false;  // refused only as a character (missingCharacterParts)
};

TEST(ModelFile, BrokenFilesAreRefusedWithOneLineNamingTheFileAndTheFault) {
  const Bytes enemy = readBytes(modelPath("enemy.glb"));
  ASSERT_GT(enemy.size(), 1000u);
  const std::vector<Refusal> cases = {
      {"empty", [](const Bytes&) { return Bytes{}; }, "not a glTF binary file"},
      {"json text",
       [](const Bytes&) {
         const std::string t = R"({"asset": {"version": "2.0"}})";
         return Bytes(t.begin(), t.end());
       },
       "not a glTF binary file"},
      {"cut in half",
       [](const Bytes& b) {
         return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2));
       },
       "truncated"},
      {"bad json chunk",
       [](const Bytes& b) {
         Glb g = Glb::split(b);
         g.json[0] = '#';
         return g.join();
       },
       "not a readable glTF model"},
      {"no meshes",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           d.erase("meshes");
           for (auto& n : d["nodes"]) n.erase("mesh");
         });
       },
       "no mesh"},
      {"lines, not triangles",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; });
       },
       "not made of triangles"},
      {"position count past its data",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           const int a = d["meshes"][0]["primitives"][0]["attributes"]["POSITION"];
           d["accessors"][a]["count"] = 100000;
         });
       },
       "past the end"},
      {"index past the vertices",
       [](const Bytes& b) {
         // The first index made to point past every vertex.
         Glb g = Glb::split(b);
         const auto doc = nlohmann::json::parse(g.json);
         const int a = doc["meshes"][0]["primitives"][0]["indices"];
         const int view = doc["accessors"][a]["bufferView"];
         const std::size_t at = doc["bufferViews"][view].value("byteOffset", 0);
         g.bin[at] = 0xff;
         g.bin[at + 1] = 0xff;
         return g.join();
       },
       "index past its vertices"},
      {"joint node missing",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) { d["skins"][0]["joints"][2] = 99; });
       },
       "joint node that does not exist"},
      {"cubic spline keys",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           d["animations"][0]["samplers"][0]["interpolation"] = "CUBICSPLINE";
         });
       },
       "CUBICSPLINE"},
      {"clip renamed",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           for (auto& a : d["animations"])
             if (a["name"] == "run") a["name"] = "jog";
         });
       },
       "no clip \"run\"", true},
      {"joint renamed",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           for (auto& n : d["nodes"])
             if (n.value("name", "") == "head") n["name"] = "skull";
         });
       },
       "no joint \"head\"", true},
      {"no skin",
       [](const Bytes& b) {
         return edited(b, [](nlohmann::json& d) {
           d.erase("skins");
           d["nodes"].back().erase("skin");
         });
       },
       "no skeleton", true},
  };
  for (const Refusal& c : cases) {
    const Bytes bytes = c.make(enemy);
    platform::ModelData m;
    std::string error;
    const bool read = platform::readModel(bytes, "models/broken.glb", m, &error);
    if (c.character) {
      ASSERT_TRUE(read) << c.label << ": " << error;
      error = platform::missingCharacterParts(m);
    } else {
      ASSERT_FALSE(read) << c.label;
      EXPECT_EQ(error.rfind("models/broken.glb: ", 0), 0u) << c.label << ": " << error;
      EXPECT_TRUE(m.vertices.empty() && m.joints.empty()) << c.label << ": nothing half-read";
    }
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.label << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.label << ": one line: " << error;
  }
}

TEST(ModelFile, AMissingFileIsNamed) {
  platform::ModelData m;
  std::string error;
  EXPECT_FALSE(platform::readModelFile(modelPath("no_such_model.glb"), m, &error));
  EXPECT_NE(error.find("no_such_model.glb"), std::string::npos) << error;
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

TEST(ModelFile, RandomMutationsOfASoundModelAreReadOrRefusedNeverACrash) {
  const Bytes valid = readBytes(modelPath("hostage.glb"));
  const Glb parts = Glb::split(valid);
  std::mt19937 random(20261224);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  const std::string alphabet = "{}[]\":,0123456789.-e \\\x01\xff";
  int read = 0;
  int refused = 0;
  for (int round = 0; round < 1500; ++round) {
    Bytes bytes;
    if (round % 2 == 0) {
      // The document: the chunk lengths are kept right, so the parser reads the change.
      Glb g = parts;
      for (std::size_t e = 0, edits = 1 + pick(3); e < edits; ++e) {
        const std::size_t at = pick(g.json.size());
        switch (pick(3)) {
          case 0:
            g.json[at] = alphabet[pick(alphabet.size())];
            break;
          case 1:
            g.json.erase(at, 1 + pick(6));
            break;
          default:
            g.json.insert(at, g.json.substr(pick(g.json.size()), 1 + pick(20)));
            break;
        }
      }
      bytes = g.join();
    } else {
      // Anywhere in the file: header, chunk lengths, the binary data; or cut short.
      bytes = valid;
      if (pick(4) == 0) {
        bytes.resize(pick(bytes.size()));
      } else {
        for (std::size_t e = 0, edits = 1 + pick(6); e < edits; ++e) {
          bytes[pick(e == 0 ? 64 : bytes.size())] = static_cast<std::uint8_t>(pick(256));
        }
      }
    }
    platform::ModelData m;
    std::string error;
    const std::string label = "round " + std::to_string(round);
    if (platform::readModel(bytes, "mutated.glb", m, &error)) {
      ++read;
      expectSound(m, label);
      (void)platform::missingCharacterParts(m);
    } else {
      ++refused;
      EXPECT_EQ(error.rfind("mutated.glb: ", 0), 0u) << label << ": " << error;
    }
  }
  EXPECT_GT(read, 0) << "some mutations keep the model sound";
  EXPECT_GT(refused, 0);
}

}  // namespace
