/*
 * Poses a skeleton in stages: samplePose starts from the rest pose and overwrites what a clip's
 * channels move, jointTransforms chains the local poses into model space, and skinMatrices makes
 * them ready for skinning. bendJoint changes model-space matrices, so it belongs between the last
 * two stages. ClipPlayer remembers the current and the previous clip with their start times and
 * blends their poses during a fade.
 */
#include "render/animation_clips.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace render {

namespace {
// Needs at least one key and a value for each key time. Outside the keys the first or last value
// is held.
glm::vec4 sampleChannel(const platform::ModelChannel& c, float t) {
  const auto& times = c.times;
  if (t <= times.front() || times.size() == 1) return c.values.front();
  if (t >= times.back()) return c.values.back();
  // Finds the first key strictly after t; the returns above guarantee that it exists and is not
  // the first. With keys at 0, 0.5 and 1, t = 0.5 gives next = 2 and prev = 1.
  const auto next =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const std::size_t prev = next - 1;
  if (c.step) return c.values[prev];
  const float span = times[next] - times[prev];
  const float f = span > 0.0f ? (t - times[prev]) / span : 0.0f;
  if (c.path == platform::ChannelPath::Rotation) {
    const glm::vec4& a = c.values[prev];
    const glm::vec4& b = c.values[next];
    // Channel values hold a rotation as x, y, z, w, whereas the glm::quat constructor takes w
    // first.
    const glm::quat q = glm::slerp(glm::quat(a.w, a.x, a.y, a.z), glm::quat(b.w, b.x, b.y, b.z), f);
    return {q.x, q.y, q.z, q.w};
  }
  return glm::mix(c.values[prev], c.values[next], f);
}
}  // namespace

void samplePose(const platform::ModelData& model, const platform::ModelClip* clip, double time,
                bool loop, Pose& out) {
  const std::size_t n = std::min(model.joints.size(), out.size());
  // Joints without a channel in the clip keep these rest values, and nothing from an earlier use
  // of `out` remains.
  for (std::size_t j = 0; j < n; ++j) {
    out[j] = {model.joints[j].translation, model.joints[j].rotation, model.joints[j].scale};
  }
  if (clip == nullptr) return;
  double t = std::max(0.0, time);
  if (clip->duration > 0.0f) {
    const auto d = static_cast<double>(clip->duration);
    // For a clip of 2 seconds, time 5 becomes 1 when looping and 2 when not.
    t = loop ? std::fmod(t, d) : std::min(t, d);
  }
  for (const platform::ModelChannel& c : clip->channels) {
    if (c.joint < 0 || static_cast<std::size_t>(c.joint) >= n) continue;
    const glm::vec4 v = sampleChannel(c, static_cast<float>(t));
    JointPose& p = out[static_cast<std::size_t>(c.joint)];
    switch (c.path) {
      case platform::ChannelPath::Translation:
        p.translation = glm::vec3(v);
        break;
      case platform::ChannelPath::Rotation:
        p.rotation = glm::quat(v.w, v.x, v.y, v.z);
        break;
      case platform::ChannelPath::Scale:
        p.scale = glm::vec3(v);
        break;
    }
  }
}

// Each joint is read before it is written, so `out` may be the same pose as `a` or `b`;
// ClipPlayer::pose relies on this.
void blendPoses(const Pose& a, const Pose& b, float weight, std::size_t joints, Pose& out) {
  const float w = std::clamp(weight, 0.0f, 1.0f);
  for (std::size_t j = 0; j < std::min(joints, out.size()); ++j) {
    out[j].translation = glm::mix(a[j].translation, b[j].translation, w);
    out[j].rotation = glm::slerp(a[j].rotation, b[j].rotation, w);
    out[j].scale = glm::mix(a[j].scale, b[j].scale, w);
  }
}

void jointTransforms(const platform::ModelData& model, const Pose& pose, JointMatrices& out) {
  const std::size_t n = std::min(model.joints.size(), out.size());
  for (std::size_t j = 0; j < n; ++j) {
    const JointPose& p = pose[j];
    // Read from the right: scale, then rotate, then translate, all in the parent's space.
    const glm::mat4 local = glm::scale(
        glm::translate(glm::mat4(1.0f), p.translation) * glm::mat4_cast(p.rotation), p.scale);
    const int parent = model.joints[j].parent;
    // The reader guarantees parents come first.
    out[j] = parent >= 0 ? out[static_cast<std::size_t>(parent)] * local : local;
  }
}

void skinMatrices(const platform::ModelData& model, const JointMatrices& joints,
                  JointMatrices& out) {
  const std::size_t n = std::min(model.joints.size(), out.size());
  // The inverse bind matrix acts first, taking a vertex from the bind pose into the joint's space;
  // the joint's present place then carries it back to the model.
  for (std::size_t j = 0; j < n; ++j) out[j] = joints[j] * model.joints[j].inverseBind;
}

void bendJoint(const platform::ModelData& model, JointMatrices& joints, int joint, glm::vec3 axis,
               float radians) {
  const std::size_t n = std::min(model.joints.size(), joints.size());
  if (joint < 0 || static_cast<std::size_t>(joint) >= n) return;
  // The fourth column of the matrix is the joint's position in model space.
  const glm::vec3 pivot(joints[static_cast<std::size_t>(joint)][3]);
  const glm::mat4 turn = glm::translate(glm::mat4(1.0f), pivot) *
                         glm::rotate(glm::mat4(1.0f), radians, axis) *
                         glm::translate(glm::mat4(1.0f), -pivot);
  // Children come after their parents, so one pass finds every joint below.
  std::array<bool, platform::kMaxModelJoints> below{};
  below[static_cast<std::size_t>(joint)] = true;
  // Joints listed before this one cannot be below it, so the pass starts here. The joint itself
  // skips the parent test, as its parent is not marked.
  for (std::size_t j = static_cast<std::size_t>(joint); j < n; ++j) {
    const int parent = model.joints[j].parent;
    if (j != static_cast<std::size_t>(joint) &&
        (parent < 0 || !below[static_cast<std::size_t>(parent)])) {
      continue;
    }
    below[j] = true;
    // Multiplied from the left because the turn is given in model space.
    joints[j] = turn * joints[j];
  }
}

void ClipPlayer::play(const platform::ModelClip* clip, bool loop, double now, bool restart) {
  // Only the clip is compared, so asking for the same clip with a different `loop` changes nothing
  // without `restart`.
  if (clip == current_.clip && !restart) return;
  previous_ = current_;
  // A fade interrupted by another starts from where the first one was headed: close enough.
  fadeStart_ = previous_.clip != nullptr ? now : -1e9;
  current_ = {clip, now, loop};
}

bool ClipPlayer::finished(double now) const noexcept {
  if (current_.clip == nullptr || current_.loop) return false;
  return now - current_.start >= static_cast<double>(current_.clip->duration);
}

void ClipPlayer::pose(const platform::ModelData& model, double now, Pose& out,
                      Pose& scratch) const {
  // The previous clip keeps advancing from its own start while it fades. At 0.06 seconds into the
  // 0.15 second fade, the current clip has weight 0.4.
  samplePose(model, current_.clip, now - current_.start, current_.loop, out);
  const double fade = (now - fadeStart_) / kCrossFadeSeconds;
  if (fade >= 1.0 || previous_.clip == nullptr) return;
  samplePose(model, previous_.clip, now - previous_.start, previous_.loop, scratch);
  blendPoses(scratch, out, static_cast<float>(std::max(0.0, fade)), model.joints.size(), out);
}

}  // namespace render
