// The GLSL ES 3.00 sources of the scene pass (the sky is in sky_shaders.h): lit instanced meshes
// (with the ground, path and two-tone patterns and the dissolve), skinned character models,
// camera-facing face sprites, and
// round particles and shadows.
// Attribute locations match gpu_mesh.h and the instance layouts of draw_list.h.
#pragma once

namespace render::shaders {

// Locations of the per-instance attributes of the lit program (MeshInstance, in order).
inline constexpr unsigned kModelAttribute = 3;         // 4 columns: 3..6
inline constexpr unsigned kNormalMatrixAttribute = 7;  // 3 columns: 7..9
inline constexpr unsigned kColorAttribute = 10;
inline constexpr unsigned kDissolveAttribute = 11;
inline constexpr unsigned kEdgeAttribute = 12;
inline constexpr unsigned kMaterialAttribute = 13;
// The skinning program's palette and body parts (the sizes of its uniform arrays).
inline constexpr unsigned kMaxSkinJoints = 24;
inline constexpr unsigned kMaxModelParts = 8;
// Per-instance attributes of the particle program (ParticleInstance, in order).
inline constexpr unsigned kParticlePositionAttribute = 3;
inline constexpr unsigned kParticleColorAttribute = 4;

extern const char* const kLitVertex;
extern const char* const kLitFragment;
extern const char* const kSkinnedVertex;  // drawn with kLitFragment
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;

}  // namespace render::shaders
