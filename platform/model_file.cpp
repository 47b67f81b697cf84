#include "platform/model_file.h"

#include "platform/read_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>  // tiny_gltf.h needs it; its file functions are not used here
#include <map>

#include <glm/gtc/matrix_transform.hpp>

// The only place tinygltf is compiled. Models carry vertex colours, not images, and are read
// from memory: no image codecs, no file system, no writer.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_FS
#include <tiny_gltf.h>

namespace platform {

namespace {

constexpr int kFloat = TINYGLTF_COMPONENT_TYPE_FLOAT;
constexpr int kUnsignedByte = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
constexpr int kUnsignedShort = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
constexpr int kUnsignedInt = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;

// Thrown inside this file only, to leave a half-read model at the first fault.
struct Refusal {
  std::string what;
};

[[noreturn]] void refuse(std::string what) {
  throw Refusal{std::move(what)};
}

// Images are never decoded: a model may carry one (an exporter's habit) without it mattering.
bool ignoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                 const unsigned char*, int, void*) {
  return true;
}

// Mirrors glTF's right-handed space (+x to the model's left) into the game's.
Vec3 mirror(Vec3 v) {
  return {-v.x, v.y, v.z};
}
Quat mirror(Quat q) {
  return Quat(q.w, q.x, -q.y, -q.z);
}
Mat4 mirror(const Mat4& m) {
  const Mat4 s = glm::scale(Mat4(1.0f), Vec3(-1.0f, 1.0f, 1.0f));
  return s * m * s;
}

int componentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

int componentBytes(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case kUnsignedByte:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case kUnsignedShort:
      return 2;
    case kUnsignedInt:
    case kFloat:
      return 4;
    default:
      return 0;
  }
}

// An accessor read as floats, `components` per element, after checking that every byte it
// names lies inside its buffer.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, int index, const std::string& what) : what_(what) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
      refuse(what + " names accessor " + std::to_string(index) + ", which does not exist");
    }
    const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
    if (a.sparse.isSparse) refuse(what + " is a sparse accessor, which is not supported");
    components_ = componentCount(a.type);
    bytes_ = componentBytes(a.componentType);
    type_ = a.componentType;
    normalized_ = a.normalized;
    count_ = a.count;
    if (components_ == 0 || bytes_ == 0) refuse(what + " has an unknown element type");
    if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= model.bufferViews.size()) {
      refuse(what + " has no buffer view");
    }
    const tinygltf::BufferView& v = model.bufferViews[static_cast<std::size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<std::size_t>(v.buffer) >= model.buffers.size()) {
      refuse(what + ": its buffer view names no buffer");
    }
    const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(v.buffer)].data;
    const std::size_t element = static_cast<std::size_t>(components_ * bytes_);
    stride_ = v.byteStride != 0 ? v.byteStride : element;
    if (stride_ < element) refuse(what + ": its buffer view's stride is shorter than an element");
    // Every size below comes from the file: checked against the buffer before any read.
    const std::size_t viewEnd = v.byteOffset + v.byteLength;
    if (viewEnd < v.byteOffset || viewEnd > data.size()) {
      refuse(what + ": its buffer view runs past the end of the buffer (the file is cut short?)");
    }
    const std::size_t start = v.byteOffset + a.byteOffset;
    if (count_ > 0) {
      const std::size_t span = (count_ - 1) * stride_ + element;
      if (count_ > (1u << 24) || start < v.byteOffset || start + span > viewEnd) {
        refuse(what + " reads past the end of its buffer view");
      }
    }
    data_ = data.data() + start;
  }

  [[nodiscard]] std::size_t count() const noexcept { return count_; }
  [[nodiscard]] int components() const noexcept { return components_; }
  [[nodiscard]] int componentType() const noexcept { return type_; }

  void expect(std::initializer_list<int> componentCounts, std::initializer_list<int> types) const {
    if (std::find(componentCounts.begin(), componentCounts.end(), components_) ==
            componentCounts.end() ||
        std::find(types.begin(), types.end(), type_) == types.end()) {
      refuse(what_ + " has the wrong element type");
    }
  }

  [[nodiscard]] float at(std::size_t element, int component) const {
    const unsigned char* p =
        data_ + element * stride_ + static_cast<std::size_t>(component * bytes_);
    switch (type_) {
      case kFloat: {
        float f;
        std::memcpy(&f, p, 4);
        if (!std::isfinite(f)) refuse(what_ + " holds a number that is not finite");
        return f;
      }
      case kUnsignedByte:
        return normalized_ ? static_cast<float>(*p) / 255.0f : static_cast<float>(*p);
      case kUnsignedShort: {
        std::uint16_t u;
        std::memcpy(&u, p, 2);
        return normalized_ ? static_cast<float>(u) / 65535.0f : static_cast<float>(u);
      }
      case kUnsignedInt: {
        std::uint32_t u;
        std::memcpy(&u, p, 4);
        return static_cast<float>(u);
      }
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto s = static_cast<signed char>(*p);
        return normalized_ ? std::max(static_cast<float>(s) / 127.0f, -1.0f)
                           : static_cast<float>(s);
      }
      default: {
        std::int16_t s;
        std::memcpy(&s, p, 2);
        return normalized_ ? std::max(static_cast<float>(s) / 32767.0f, -1.0f)
                           : static_cast<float>(s);
      }
    }
  }

  [[nodiscard]] std::uint32_t index(std::size_t element) const {
    const unsigned char* p = data_ + element * stride_;
    if (type_ == kUnsignedByte) return *p;
    if (type_ == kUnsignedShort) {
      std::uint16_t u;
      std::memcpy(&u, p, 2);
      return u;
    }
    std::uint32_t u;
    std::memcpy(&u, p, 4);
    return u;
  }

 private:
  std::string what_;
  const unsigned char* data_ = nullptr;
  std::size_t stride_ = 0;
  std::size_t count_ = 0;
  int components_ = 0;
  int bytes_ = 0;
  int type_ = 0;
  bool normalized_ = false;
};

Mat4 nodeMatrix(const tinygltf::Node& n) {
  if (n.matrix.size() == 16) {
    Mat4 m;
    for (int i = 0; i < 16; ++i)
      m[i / 4][i % 4] = static_cast<float>(n.matrix[static_cast<std::size_t>(i)]);
    return m;
  }
  Mat4 m(1.0f);
  if (n.translation.size() == 3) {
    m = glm::translate(m, Vec3(n.translation[0], n.translation[1], n.translation[2]));
  }
  if (n.rotation.size() == 4) {
    m *= glm::mat4_cast(
        glm::normalize(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                            static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
  }
  if (n.scale.size() == 3) m = glm::scale(m, Vec3(n.scale[0], n.scale[1], n.scale[2]));
  return m;
}

class Reader {
 public:
  Reader(const tinygltf::Model& model, ModelData& out) : m_(model), out_(out) {}

  void read() {
    if (m_.meshes.empty()) refuse("it holds no mesh");
    if (m_.skins.size() > 1) refuse("it has more than one skin");
    if (!m_.skins.empty()) readSkin(m_.skins[0]);
    // Every node with a mesh, placed where the node hierarchy puts it (a skinned mesh stays in
    // its bind space, as glTF asks).
    std::vector<Mat4> world(m_.nodes.size(), Mat4(1.0f));
    std::vector<int> parent(m_.nodes.size(), -1);
    for (std::size_t i = 0; i < m_.nodes.size(); ++i) {
      for (int c : m_.nodes[i].children) {
        if (c < 0 || static_cast<std::size_t>(c) >= m_.nodes.size() ||
            parent[static_cast<std::size_t>(c)] != -1) {
          refuse("node " + std::to_string(i) +
                 " has a child that does not exist or has two parents");
        }
        parent[static_cast<std::size_t>(c)] = static_cast<int>(i);
      }
    }
    for (std::size_t i = 0; i < m_.nodes.size(); ++i)
      world[i] = worldOf(static_cast<int>(i), parent, 0);
    bool anyMesh = false;
    for (std::size_t i = 0; i < m_.nodes.size(); ++i) {
      const tinygltf::Node& n = m_.nodes[i];
      if (n.mesh < 0) continue;
      if (static_cast<std::size_t>(n.mesh) >= m_.meshes.size()) {
        refuse("node \"" + n.name + "\" names a mesh that does not exist");
      }
      const bool skinnedNode = n.skin >= 0;
      if (skinnedNode != out_.skinned()) {
        refuse("it mixes skinned and unskinned meshes");
      }
      readMesh(m_.meshes[static_cast<std::size_t>(n.mesh)], skinnedNode ? Mat4(1.0f) : world[i]);
      anyMesh = true;
    }
    if (!anyMesh) refuse("no node shows its mesh");
    if (out_.indices.empty()) refuse("its mesh has no triangles");
    for (const auto& a : m_.animations) readClip(a);
  }

 private:
  Mat4 worldOf(int node, const std::vector<int>& parent, int depth) const {
    if (depth > 256) refuse("its node hierarchy has a loop");
    const Mat4 local = nodeMatrix(m_.nodes[static_cast<std::size_t>(node)]);
    const int p = parent[static_cast<std::size_t>(node)];
    return p < 0 ? local : worldOf(p, parent, depth + 1) * local;
  }

  void readSkin(const tinygltf::Skin& skin) {
    if (skin.joints.empty()) refuse("its skin has no joints");
    if (skin.joints.size() > kMaxModelJoints) {
      refuse("its skin has " + std::to_string(skin.joints.size()) + " joints; at most " +
             std::to_string(kMaxModelJoints) + " are drawn");
    }
    for (int node : skin.joints) {
      if (node < 0 || static_cast<std::size_t>(node) >= m_.nodes.size()) {
        refuse("its skin names a joint node that does not exist");
      }
      if (jointOfNode_.count(node) != 0) refuse("its skin names one node twice");
      jointOfNode_[node] = static_cast<int>(out_.joints.size());
      const tinygltf::Node& n = m_.nodes[static_cast<std::size_t>(node)];
      ModelJoint j;
      j.name = n.name;
      if (n.matrix.size() == 16) {
        // Decomposed into the pose clips animate: translation and rotation of an unscaled matrix.
        const Mat4 m = mirror(nodeMatrix(n));
        j.translation = Vec3(m[3]);
        j.rotation = glm::quat_cast(glm::mat3(m));
      } else {
        if (n.translation.size() == 3)
          j.translation = mirror(Vec3(n.translation[0], n.translation[1], n.translation[2]));
        if (n.rotation.size() == 4) {
          j.rotation = mirror(glm::normalize(
              Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                   static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2]))));
        }
        if (n.scale.size() == 3) j.scale = Vec3(n.scale[0], n.scale[1], n.scale[2]);
      }
      out_.joints.push_back(j);
    }
    // Parents: the nearest ancestor node that is a joint too.
    for (std::size_t i = 0; i < m_.nodes.size(); ++i) {
      for (int c : m_.nodes[i].children) {
        auto child = jointOfNode_.find(c);
        auto self = jointOfNode_.find(static_cast<int>(i));
        if (child != jointOfNode_.end() && self != jointOfNode_.end()) {
          out_.joints[static_cast<std::size_t>(child->second)].parent = self->second;
        }
      }
    }
    // Posing walks parents before children: the order of the file must allow it.
    for (std::size_t j = 0; j < out_.joints.size(); ++j) {
      if (out_.joints[j].parent >= static_cast<int>(j)) {
        refuse("joint \"" + out_.joints[j].name + "\" comes before its parent in the skin");
      }
    }
    if (skin.inverseBindMatrices >= 0) {
      AccessorReader r(m_, skin.inverseBindMatrices, "the skin's inverse bind matrices");
      r.expect({16}, {kFloat});
      if (r.count() < out_.joints.size())
        refuse("the skin has fewer inverse bind matrices than joints");
      for (std::size_t j = 0; j < out_.joints.size(); ++j) {
        Mat4 m;
        for (int k = 0; k < 16; ++k) m[k / 4][k % 4] = r.at(j, k);
        out_.joints[j].inverseBind = mirror(m);
      }
    }
  }

  void readMesh(const tinygltf::Mesh& mesh, const Mat4& place) {
    const glm::mat3 normalPlace = glm::transpose(glm::inverse(glm::mat3(place)));
    for (const tinygltf::Primitive& p : mesh.primitives) {
      const std::string what = "mesh \"" + mesh.name + "\"";
      if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
        refuse(what + " is not made of triangles");
      }
      auto attribute = [&](const char* name) {
        auto it = p.attributes.find(name);
        return it == p.attributes.end() ? -1 : it->second;
      };
      const int position = attribute("POSITION");
      if (position < 0) refuse(what + " has no POSITION");
      AccessorReader positions(m_, position, what + " POSITION");
      positions.expect({3}, {kFloat});
      const std::size_t first = out_.vertices.size();
      const std::size_t count = positions.count();
      if (first + count > kMaxModelVertices) {
        refuse("it has more than " + std::to_string(kMaxModelVertices) + " vertices");
      }
      glm::vec4 tint(1.0f);
      if (p.material >= 0 && static_cast<std::size_t>(p.material) < m_.materials.size()) {
        const auto& factor =
            m_.materials[static_cast<std::size_t>(p.material)].pbrMetallicRoughness.baseColorFactor;
        if (factor.size() == 4) tint = {factor[0], factor[1], factor[2], factor[3]};
      }
      out_.vertices.resize(first + count);
      for (std::size_t i = 0; i < count; ++i) {
        ModelVertex& v = out_.vertices[first + i];
        const Vec3 local(positions.at(i, 0), positions.at(i, 1), positions.at(i, 2));
        v.position = mirror(Vec3(place * glm::vec4(local, 1.0f)));
        v.color = tint;
      }
      if (const int normal = attribute("NORMAL"); normal >= 0) {
        AccessorReader normals(m_, normal, what + " NORMAL");
        normals.expect({3}, {kFloat});
        if (normals.count() != count)
          refuse(what + " has a NORMAL count unlike its POSITION count");
        for (std::size_t i = 0; i < count; ++i) {
          const Vec3 n = normalPlace * Vec3(normals.at(i, 0), normals.at(i, 1), normals.at(i, 2));
          const float len = glm::length(n);
          out_.vertices[first + i].normal = len > 1e-8f ? mirror(n / len) : Vec3(0, 1, 0);
        }
      }
      if (const int color = attribute("COLOR_0"); color >= 0) {
        AccessorReader colors(m_, color, what + " COLOR_0");
        colors.expect({3, 4}, {kFloat, kUnsignedByte, kUnsignedShort});
        if (colors.count() != count)
          refuse(what + " has a COLOR_0 count unlike its POSITION count");
        for (std::size_t i = 0; i < count; ++i) {
          glm::vec4 c(1.0f);
          for (int k = 0; k < colors.components(); ++k)
            c[k] = std::clamp(colors.at(i, k), 0.0f, 1.0f);
          out_.vertices[first + i].color *= c;
        }
      }
      const int joints = attribute("JOINTS_0");
      const int weights = attribute("WEIGHTS_0");
      if (out_.skinned()) {
        if (joints < 0 || weights < 0)
          refuse(what + " is skinned but has no JOINTS_0 or WEIGHTS_0");
        AccessorReader js(m_, joints, what + " JOINTS_0");
        js.expect({4}, {kUnsignedByte, kUnsignedShort});
        AccessorReader ws(m_, weights, what + " WEIGHTS_0");
        ws.expect({4}, {kFloat, kUnsignedByte, kUnsignedShort});
        if (js.count() != count || ws.count() != count) {
          refuse(what + " has a JOINTS_0 or WEIGHTS_0 count unlike its POSITION count");
        }
        for (std::size_t i = 0; i < count; ++i) {
          ModelVertex& v = out_.vertices[first + i];
          float sum = 0.0f;
          for (int k = 0; k < 4; ++k) {
            v.weights[k] = std::max(0.0f, ws.at(i, k));
            sum += v.weights[k];
            const float joint = js.at(i, k);
            if (v.weights[k] > 0.0f && joint >= static_cast<float>(out_.joints.size())) {
              refuse(what + " binds a vertex to joint " + std::to_string(static_cast<int>(joint)) +
                     ", and the skin has " + std::to_string(out_.joints.size()));
            }
            v.joints[k] = v.weights[k] > 0.0f ? joint : 0.0f;
          }
          if (!(sum > 1e-6f)) refuse(what + " has a vertex with no joint weight");
          v.weights /= sum;
        }
      }
      // Indices, or the vertices in order; mirroring turns the winding over.
      std::size_t triangles = 0;
      if (p.indices >= 0) {
        AccessorReader is(m_, p.indices, what + " indices");
        is.expect({1}, {kUnsignedByte, kUnsignedShort, kUnsignedInt});
        if (is.count() % 3 != 0) refuse(what + "'s index count is not a multiple of three");
        triangles = is.count() / 3;
        for (std::size_t t = 0; t < triangles; ++t) {
          const std::uint32_t a = is.index(3 * t), b = is.index(3 * t + 1), c = is.index(3 * t + 2);
          if (a >= count || b >= count || c >= count)
            refuse(what + " has an index past its vertices");
          out_.indices.push_back(static_cast<std::uint16_t>(first + a));
          out_.indices.push_back(static_cast<std::uint16_t>(first + c));
          out_.indices.push_back(static_cast<std::uint16_t>(first + b));
        }
      } else {
        if (count % 3 != 0) refuse(what + "'s vertex count is not a multiple of three");
        for (std::size_t t = 0; t < count / 3; ++t) {
          out_.indices.push_back(static_cast<std::uint16_t>(first + 3 * t));
          out_.indices.push_back(static_cast<std::uint16_t>(first + 3 * t + 2));
          out_.indices.push_back(static_cast<std::uint16_t>(first + 3 * t + 1));
        }
      }
    }
  }

  void readClip(const tinygltf::Animation& a) {
    ModelClip clip;
    clip.name = a.name;
    const std::string what = "clip \"" + a.name + "\"";
    for (const tinygltf::AnimationChannel& c : a.channels) {
      auto joint = jointOfNode_.find(c.target_node);
      // Channels of nodes outside the skeleton move nothing that is drawn.
      if (joint == jointOfNode_.end()) continue;
      if (c.sampler < 0 || static_cast<std::size_t>(c.sampler) >= a.samplers.size()) {
        refuse(what + " has a channel without a sampler");
      }
      const tinygltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(c.sampler)];
      ModelChannel channel;
      channel.joint = joint->second;
      if (c.target_path == "translation") {
        channel.path = ChannelPath::Translation;
      } else if (c.target_path == "rotation") {
        channel.path = ChannelPath::Rotation;
      } else if (c.target_path == "scale") {
        channel.path = ChannelPath::Scale;
      } else {
        continue;  // morph weights: not drawn
      }
      if (s.interpolation == "STEP") {
        channel.step = true;
      } else if (s.interpolation != "LINEAR" && !s.interpolation.empty()) {
        refuse(what + " uses " + s.interpolation + " interpolation; LINEAR and STEP are supported");
      }
      AccessorReader times(m_, s.input, what + " key times");
      times.expect({1}, {kFloat});
      AccessorReader values(m_, s.output, what + " key values");
      if (channel.path == ChannelPath::Rotation) {
        values.expect({4}, {kFloat});
      } else {
        values.expect({3}, {kFloat});
      }
      if (times.count() == 0 || values.count() != times.count()) {
        refuse(what + " has a channel whose key times and values do not pair up");
      }
      for (std::size_t k = 0; k < times.count(); ++k) {
        const float t = times.at(k, 0);
        if (t < 0.0f || (!channel.times.empty() && t < channel.times.back())) {
          refuse(what + " has key times that go backwards");
        }
        channel.times.push_back(t);
        glm::vec4 v(0.0f);
        for (int i = 0; i < values.components(); ++i) v[i] = values.at(k, i);
        if (channel.path == ChannelPath::Rotation) {
          const Quat q = mirror(Quat(v.w, v.x, v.y, v.z));
          const float len = glm::length(q);
          if (!(len > 1e-6f)) refuse(what + " has a rotation key that is not a rotation");
          v = {q.x / len, q.y / len, q.z / len, q.w / len};
        } else if (channel.path == ChannelPath::Translation) {
          v = glm::vec4(mirror(Vec3(v)), 0.0f);
        }
        channel.values.push_back(v);
      }
      clip.duration = std::max(clip.duration, channel.times.back());
      clip.channels.push_back(std::move(channel));
    }
    out_.clips.push_back(std::move(clip));
  }

  const tinygltf::Model& m_;
  ModelData& out_;
  std::map<int, int> jointOfNode_;
};

}  // namespace

int ModelData::jointIndex(std::string_view name) const noexcept {
  for (std::size_t i = 0; i < joints.size(); ++i) {
    if (joints[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

const ModelClip* ModelData::clip(std::string_view name) const noexcept {
  for (const auto& c : clips) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

bool readModel(std::span<const std::uint8_t> bytes, const std::string& name, ModelData& out,
               std::string* error) {
  out = ModelData{};
  auto fail = [&](const std::string& what) {
    if (error != nullptr) *error = name + ": " + what;
    out = ModelData{};
    return false;
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
    return fail("not a glTF binary file (.glb): it does not start with \"glTF\"");
  }
  std::uint32_t declared = 0;
  std::memcpy(&declared, bytes.data() + 8, 4);
  if (declared > bytes.size()) {
    return fail("truncated: the header says " + std::to_string(declared) + " bytes, the file has " +
                std::to_string(bytes.size()));
  }
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(&ignoreImage, nullptr);
  tinygltf::Model model;
  std::string err;
  std::string warn;
  bool loaded = false;
  try {
    loaded = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()));
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!loaded) {
    // tinygltf's messages run over lines; one is enough.
    std::string line = err.substr(0, err.find('\n'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return fail("not a readable glTF model: " +
                (line.empty() ? std::string("unknown fault") : line));
  }
  try {
    Reader(model, out).read();
  } catch (const Refusal& r) {
    return fail(r.what);
  }
  return true;
}

bool readModelFile(const std::string& path, ModelData& out, std::string* error) {
  std::string text;
  if (readWholeFile(path, text) != ReadFile::Done) {
    out = ModelData{};
    if (error != nullptr) *error = path + ": the model file is missing or cannot be read";
    return false;
  }
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  return readModel(bytes, path, out, error);
}

std::string missingCharacterParts(const ModelData& model) {
  if (!model.skinned()) return "it has no skeleton (a character needs a skin)";
  for (std::string_view joint : kCharacterJoints) {
    if (model.jointIndex(joint) < 0) return "no joint \"" + std::string(joint) + "\"";
  }
  for (std::string_view clip : kCharacterClips) {
    if (model.clip(clip) == nullptr) return "no clip \"" + std::string(clip) + "\"";
  }
  return {};
}

}  // namespace platform
