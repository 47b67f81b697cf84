// AnimationClips: poses of a model's skeleton sampled from its clips, blended for cross-fades,
// and turned into the skinning matrices the shader takes; and ClipPlayer, which plays one clip
// at a time for a character and fades from the one before. Fixed-size arrays only: posing a
// character allocates nothing.
#pragma once

#include <array>

#include "platform/math.h"
#include "platform/model_file.h"

namespace render {

struct JointPose {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
};
using Pose = std::array<JointPose, platform::kMaxModelJoints>;
using JointMatrices = std::array<glm::mat4, platform::kMaxModelJoints>;

// The rest pose with `clip`'s channels at `time` seconds (wrapped into the clip when it loops,
// held at its end when not). A null clip gives the rest pose.
void samplePose(const platform::ModelData& model, const platform::ModelClip* clip, double time,
                bool loop, Pose& out);
// `a` blended towards `b` by `weight` (0 all a, 1 all b), for the model's joints.
void blendPoses(const Pose& a, const Pose& b, float weight, std::size_t joints, Pose& out);
// Each joint's place in the model's space (parents before children, as the model lists them).
void jointTransforms(const platform::ModelData& model, const Pose& pose, JointMatrices& out);
// The skinning matrices: each joint's place times its inverse bind matrix.
void skinMatrices(const platform::ModelData& model, const JointMatrices& joints,
                  JointMatrices& out);

// Turns a joint and everything below it by `radians` about `axis` (model space) through the
// joint's own place, as a hit bends a body part.
void bendJoint(const platform::ModelData& model, JointMatrices& joints, int joint, glm::vec3 axis,
               float radians);

// How long a change of clip fades.
inline constexpr double kCrossFadeSeconds = 0.15;

class ClipPlayer {
 public:
  // Starts `clip` at `now`, fading from what was playing; playing the current clip again does
  // nothing unless `restart`.
  void play(const platform::ModelClip* clip, bool loop, double now, bool restart = false);
  [[nodiscard]] const platform::ModelClip* current() const noexcept { return current_.clip; }
  // Seconds since the current clip started.
  [[nodiscard]] double elapsed(double now) const noexcept { return now - current_.start; }
  // True once a clip that does not loop has played to its end.
  [[nodiscard]] bool finished(double now) const noexcept;
  // The pose at `now`; `scratch` is working space.
  void pose(const platform::ModelData& model, double now, Pose& out, Pose& scratch) const;

 private:
  struct Playing {
    const platform::ModelClip* clip = nullptr;
    double start = 0.0;
    bool loop = true;
  };
  Playing current_;
  Playing previous_;
  double fadeStart_ = -1e9;
};

}  // namespace render
