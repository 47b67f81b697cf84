// Registration of the engine layer's component types, one function per group of files.
#pragma once

namespace platform {

class TypeRegistry;

void registerPlatformTypes();

// Collider, Rigidbody.
void registerPhysicsTypes(TypeRegistry& registry);
// Spline, SplineFollower, Animator, ParticleSystem.
void registerMotionTypes(TypeRegistry& registry);
// Camera, SpriteRenderer, DissolveActivator, BodyColliderMarker, RagdollManager, UiElement.
void registerVisualTypes(TypeRegistry& registry);

}  // namespace platform
