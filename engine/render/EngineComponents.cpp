/*
 * Registers the engine's component types with the ComponentRegistry, pairing each class with a
 * string equal to its class name.
 */
#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {

// The list is written out by hand, so a new component needs both its include above and a line
// here; declaring the class does not register it in this function.
void RegisterEngineComponents() {
  ComponentRegistry::Register<Animator>("Animator");
  ComponentRegistry::Register<TextMesh>("TextMesh");
  ComponentRegistry::Register<Camera>("Camera");
  ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
  ComponentRegistry::Register<ParticleSystem>("ParticleSystem");
  ComponentRegistry::Register<AudioSource>("AudioSource");
  ComponentRegistry::Register<Rigidbody>("Rigidbody");
  ComponentRegistry::Register<BoxCollider>("BoxCollider");
  ComponentRegistry::Register<SphereCollider>("SphereCollider");
  ComponentRegistry::Register<CylinderCollider>("CylinderCollider");
}

}  // namespace engine
