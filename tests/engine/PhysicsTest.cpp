// The physics module at the game's scale: a car (a 0.1 x 0.05 x 0.05 box, 1 kg, held at x = 0)
// on a turning platform of radius 1 rests, slides a little when steered, falls past the rim,
// tumbles once released, crashes into obstacles and hears checkpoints through its sensor. Then
// the module's own rules: contacts, callbacks that change the world, raycasts, forces and the
// layer matrix.
//
// Index: fixture components; the car on the platform; obstacles; triggers and contacts;
// callbacks that change the world; raycasts; bodies and forces; the layer matrix.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/CollisionMatrix.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace whirlix::enginetest {
namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::CollisionMatrix;
using engine::CylinderCollider;
using engine::ForceMode;
using engine::GameObject;
using engine::Physics;
using engine::Quaternion;
using engine::Ref;
using engine::Rigidbody;
using engine::Vector3;
namespace Constraints = engine::RigidbodyConstraints;

// ---- fixture components --------------------------------------------------------------------

// Records the contact callbacks it hears: "Enter Platform", "Stay Platform", "Trigger Sensor".
class PhysicsProbe : public engine::Component {
 public:
  std::string label;
  std::vector<std::string> heard;
  Vector3 lastNormal;
  std::map<std::string, std::string> tagOf;  // the other object's name -> its tag
  std::function<void(PhysicsProbe&, const Collision&)> onEnter;

  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("label", label); }
  void OnCollisionEnter(const Collision& collision) override {
    Hear("Enter", collision);
    if (onEnter) onEnter(*this, collision);
  }
  void OnCollisionStay(const Collision& collision) override { Hear("Stay", collision); }
  void OnTriggerEnter(Collider& other) override {
    heard.push_back("Trigger " + other.GameObject().Name());
  }
  int Count(const std::string& line) const {
    return static_cast<int>(std::count(heard.begin(), heard.end(), line));
  }

 private:
  void Hear(const std::string& kind, const Collision& collision) {
    heard.push_back(kind + " " + collision.otherName);
    lastNormal = collision.normal;
    tagOf[collision.otherName] = collision.otherTag;
  }
};

// Turns its object about the world's up axis every frame, as the game's platform does.
class TestTurn : public engine::Component {
 public:
  float speed = 0;  // degrees per second
  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("speed", speed); }
  void Update() override { Transform().Rotate(Vector3::Up(), speed * Engine().Time().DeltaTime()); }
};

// Sets its object's heading every frame, as the game does for the car.
class TestHeading : public engine::Component {
 public:
  void Start() override { heading = Transform().Rotation(); }
  void Update() override { Transform().SetRotation(heading); }

 private:
  Quaternion heading;
};

// Steers as the game does: an impulse of 0.25 x steer along the car's right axis in FixedUpdate,
// for `steps` steps (-1: every step).
class TestSteer : public engine::Component {
 public:
  float steer = 0;
  int steps = 0;
  void FixedUpdate() override {
    if (steps == 0) return;
    if (steps > 0) --steps;
    GameObject().RequireComponent<Rigidbody>().AddForce(Transform().Right() * (0.25f * steer),
                                                        ForceMode::Impulse);
  }
};

void RegisterPhysicsFixtures() {
  engine::ComponentRegistry::Register<PhysicsProbe>("PhysicsProbe");
  engine::ComponentRegistry::Register<TestTurn>("TestTurn");
  engine::ComponentRegistry::Register<TestHeading>("TestHeading");
  engine::ComponentRegistry::Register<TestSteer>("TestSteer");
}

// An engine with the physics module over tests/data/engine-physics; `scene` loaded unless empty.
struct PhysicsHarness : Harness {
  explicit PhysicsHarness(const std::string& scene = "Turntable")
      : Harness((RegisterPhysicsFixtures(), "engine-physics")) {
    engine.AddModule(std::make_unique<Physics>());
    if (!scene.empty()) engine.LoadSceneNow(scene);
  }
  Physics& Module() { return Physics::Of(engine); }
  PhysicsProbe& Probe(const std::string& path) { return Get<PhysicsProbe>(path); }
  // Frames of 1/60 s: five physics steps in every six frames.
  void RunSeconds(float seconds) { RunFrames(static_cast<int>(std::lround(seconds * 60))); }
};

// The Turntable scene: the car rests at (0, 0.05, 0.6) facing +x, on a platform whose top is at
// y = 0.025; the car's right axis is -z.
constexpr float RestHeight = 0.05f;
constexpr float StartZ = 0.6f;

void MakePlatformStatic(PhysicsHarness& h) {
  h.World().DestroyImmediate(h.Get<Rigidbody>("/Platform"));
}

GameObject& AddBox(PhysicsHarness& h, const std::string& name, Vector3 position, Vector3 size,
                   Rigidbody** body = nullptr) {
  GameObject& object = h.World().CreateObject(name);
  object.Transform().SetPosition(position);
  object.AddComponent<BoxCollider>().size = size;
  auto& probe = object.AddComponent<PhysicsProbe>();
  probe.label = name;
  if (body) *body = &object.AddComponent<Rigidbody>();
  return object;
}

// ---- the car on the platform ---------------------------------------------------------------

struct PlatformCase {
  bool kinematic;  // a kinematic body, or a static collider turned by its transform
  float speed;     // degrees per second
};
const PlatformCase PlatformCases[] = {{true, 50}, {true, 150}, {false, 50}, {false, 150}};

std::string Describe(const PlatformCase& c) {
  return std::string(c.kinematic ? "kinematic" : "static") + " platform at " +
         std::to_string(static_cast<int>(c.speed)) + " deg/s";
}

void PreparePlatform(PhysicsHarness& h, const PlatformCase& c) {
  if (!c.kinematic) MakePlatformStatic(h);
  h.Get<TestTurn>("/Platform").speed = c.speed;
}

TEST(PhysicsCarTest, RestsStillOnTheTurningPlatformForTenSeconds) {
  for (const PlatformCase& c : PlatformCases) {
    PhysicsHarness h;
    PreparePlatform(h, c);
    GameObject& car = h.At("/Car");
    Quaternion heading = car.Transform().Rotation();
    float worstHeight = 0, worstDrift = 0, worstTurn = 0;
    for (int frame = 0; frame < 600; ++frame) {
      h.RunFrames(1);
      Vector3 at = car.Transform().Position();
      worstHeight = std::max(worstHeight, std::fabs(at.y - RestHeight));
      worstDrift = std::max(worstDrift, std::fabs(at.z - StartZ));
      worstTurn = std::max(worstTurn, Quaternion::Angle(car.Transform().Rotation(), heading));
      ASSERT_EQ(at.x, 0.0f) << Describe(c) << ", frame " << frame;
    }
    EXPECT_LT(worstHeight, 1e-3f) << Describe(c);
    EXPECT_LT(worstDrift, 1e-3f) << Describe(c);
    EXPECT_LT(worstTurn, 0.01f) << Describe(c);
  }
}

TEST(PhysicsCarTest, ASteeringImpulseSlidesItAShortWayOutward) {
  struct Case {
    PlatformCase platform;
    float friction;  // of both surfaces
    float least, most;
  } cases[] = {
      {{true, 150}, 0.6f, 0.002f, 0.004f},
      {{false, 50}, 0.6f, 0.002f, 0.004f},
      {{true, 100}, 0.3f, 0.007f, 0.010f},
      {{false, 100}, 0.3f, 0.007f, 0.010f},
  };
  for (const Case& c : cases) {
    PhysicsHarness h;
    PreparePlatform(h, c.platform);
    h.Get<CylinderCollider>("/Platform").friction = c.friction;
    h.Get<BoxCollider>("/Car").friction = c.friction;
    h.RunSeconds(0.5f);
    auto& steer = h.Get<TestSteer>("/Car");
    steer.steer = -1;  // right is -z: steering left pushes outward
    steer.steps = 1;
    h.RunSeconds(1);
    Vector3 at = h.At("/Car").Transform().Position();
    std::string label = Describe(c.platform) + ", friction " + std::to_string(c.friction);
    EXPECT_GE(at.z - StartZ, c.least) << label;
    EXPECT_LE(at.z - StartZ, c.most) << label;
    EXPECT_NEAR(h.Get<Rigidbody>("/Car").Velocity().z, 0, 1e-3f) << label;
    EXPECT_NEAR(at.y, RestHeight, 1e-3f) << label;
  }
}

TEST(PhysicsCarTest, SteeredPastTheRimItFallsOnceNothingHoldsItUp) {
  for (const PlatformCase& c : PlatformCases) {
    PhysicsHarness h;
    PreparePlatform(h, c);
    GameObject& car = h.At("/Car");
    car.Transform().SetPosition({0, RestHeight, 0.9f});
    auto& steer = h.Get<TestSteer>("/Car");
    steer.steer = -1;
    steer.steps = -1;
    // Its inner edge (0.025 in from its centre) leaves the rim at z = 1.025.
    std::optional<int> unsupported, fallen;
    for (int frame = 0; frame < 240 && !fallen; ++frame) {
      h.RunFrames(1);
      Vector3 at = car.Transform().Position();
      if (!unsupported && at.z > 1.025f) unsupported = frame;
      if (!unsupported) {
        ASSERT_NEAR(at.y, RestHeight, 1e-3f) << Describe(c) << ": still on the platform";
      }
      if (at.y < -0.5f) fallen = frame;
    }
    ASSERT_TRUE(unsupported) << Describe(c);
    ASSERT_TRUE(fallen) << Describe(c);
    EXPECT_LE(*fallen - *unsupported, 60) << Describe(c) << ": frames to fall below -0.5";
  }
}

TEST(PhysicsCarTest, HangingOverTheRimItTumblesOnlyOnceItsConstraintsAreReleased) {
  struct Case {
    int constraints;
    bool tumbles;
  } cases[] = {{Constraints::FreezePositionX, false}, {Constraints::None, true}};
  for (const Case& c : cases) {
    PhysicsHarness h;
    MakePlatformStatic(h);
    h.Get<TestTurn>("/Platform").speed = 0;
    GameObject& car = h.At("/Car");
    h.World().DestroyImmediate(h.Get<TestHeading>("/Car"));
    // Facing out, its centre 3 cm past the rim: held upright it rests on the edge; free, it
    // tips off.
    car.Transform().SetPosition({0, RestHeight, 1.03f});
    car.Transform().SetRotation(Quaternion::Identity());
    h.Get<Rigidbody>("/Car").SetConstraints(c.constraints);
    Quaternion start = car.Transform().Rotation();
    h.RunSeconds(1);
    float turned = Quaternion::Angle(car.Transform().Rotation(), start);
    float height = car.Transform().Position().y;
    if (c.tumbles) {
      EXPECT_GT(turned, 20) << "constraints " << c.constraints;
      EXPECT_LT(height, -0.5f);
    } else {
      EXPECT_LT(turned, 0.01f) << "constraints " << c.constraints;
      EXPECT_NEAR(height, RestHeight, 1e-3f);
    }
  }
}

TEST(PhysicsCarTest, AKinematicPlatformCarriesAFreeCarAndAStaticOneSlidesBeneathIt) {
  for (bool kinematic : {true, false}) {
    PhysicsHarness h;
    if (!kinematic) MakePlatformStatic(h);
    h.World().DestroyImmediate(h.Get<TestHeading>("/Car"));
    h.Get<Rigidbody>("/Car").SetConstraints(Constraints::None);
    h.RunSeconds(1);  // the platform turns 100 degrees
    Vector3 at = h.At("/Car").Transform().Position();
    float carried = Vector3::SignedAngle(Vector3::Forward(), {at.x, 0, at.z}, Vector3::Up());
    if (kinematic) {
      EXPECT_GT(carried, 70) << "degrees about the platform's axis";
      EXPECT_LT(carried, 101);
      EXPECT_NEAR(at.y, RestHeight, 2e-3f);
    } else {
      EXPECT_NEAR(carried, 0, 0.5f);
    }
  }
}

// ---- obstacles -----------------------------------------------------------------------------

TEST(PhysicsObstacleTest, AnObstacleTheTurningPlatformCarriesIntoTheCarIsHeardByBoth) {
  for (bool kinematicPlatform : {true, false}) {
    PhysicsHarness h;
    if (!kinematicPlatform) MakePlatformStatic(h);
    // Half a turn away from the car; the platform turns 100 degrees a second.
    Rigidbody* body = nullptr;
    GameObject& obstacle =
        AddBox(h, "Obstacle", {0, RestHeight, -StartZ}, {0.05f, 0.05f, 0.05f}, &body);
    obstacle.SetTag("Anything");
    body->SetIsKinematic(true);
    obstacle.Transform().SetParent(&h.At("/Platform").Transform());
    h.RunSeconds(1.6f);
    EXPECT_EQ(h.Probe("/Car").Count("Enter Obstacle"), 0) << "not there yet";
    h.RunSeconds(0.4f);
    EXPECT_EQ(h.Probe("/Car").Count("Enter Obstacle"), 1);
    EXPECT_EQ(h.Probe("/Platform/Obstacle").Count("Enter Car"), 1);
    EXPECT_EQ(h.Probe("/Car").tagOf["Obstacle"], "Anything");
    EXPECT_EQ(h.Probe("/Platform/Obstacle").tagOf["Car"], "Player");
  }
}

// Static colliders below the turning static platform's collider ride it as children of one
// compound shape: each must still be heard by its own name and tag, leave and come back with
// its object, follow its local placement and go when destroyed.
TEST(PhysicsRiderTest, AColliderRidingThePlatformIsHeardByItsOwnNameWhereverItIsPut) {
  struct RiderCase {
    const char* what;
    std::function<void(GameObject& post)> atStart, atOneSecond;
    bool heard;  // the car hears the post by the time it has come round (2 s)
  };
  const Vector3 inPath = {0, RestHeight, -StartZ};  // half a turn from the car: met at 1.8 s
  const Vector3 above = {0, 0.5f, -StartZ};         // passes over the car
  auto nothing = [](GameObject&) {};
  const RiderCase cases[] = {
      {"left alone", nothing, nothing, true},
      {"inactive throughout", [](GameObject& post) { post.SetActive(false); }, nothing, false},
      {"inactive, then active again", [](GameObject& post) { post.SetActive(false); },
       [](GameObject& post) { post.SetActive(true); }, true},
      {"destroyed after a second", nothing,
       [](GameObject& post) { post.World().DestroyImmediate(post); }, false},
      {"moved up out of the way", nothing,
       [&](GameObject& post) { post.Transform().SetLocalPosition(above); }, false},
      {"moved down into the way", [&](GameObject& post) { post.Transform().SetLocalPosition(above); },
       [&](GameObject& post) { post.Transform().SetLocalPosition(inPath); }, true},
  };
  for (const RiderCase& c : cases) {
    PhysicsHarness h;
    MakePlatformStatic(h);
    engine::Transform& platform = h.At("/Platform").Transform();
    // A rider that the car never meets, first, so that the post is not the compound's first child.
    GameObject& spare = AddBox(h, "Spare", {0, 0.3f, 0}, {0.05f, 0.05f, 0.05f});
    spare.Transform().SetParent(&platform, false);
    GameObject& post = AddBox(h, "Post", inPath, {0.05f, 0.05f, 0.05f});
    post.SetTag("Pole");
    post.Transform().SetParent(&platform, false);
    post.Transform().SetLocalPosition(inPath);
    Ref<GameObject> postRef(&post);
    c.atStart(post);
    h.RunSeconds(1.0f);
    if (postRef) {
      // A ray from above finds the post by its own collider where it rides now.
      Vector3 at = post.Transform().Position();
      std::optional<engine::RaycastHit> hit =
          h.Module().Raycast(at + Vector3{0, 1, 0}, Vector3::Down(), 2, ~0, true);
      if (post.ActiveInHierarchy() && post.Transform().LocalPosition() == inPath) {
        ASSERT_TRUE(hit) << c.what;
        EXPECT_EQ(hit->collider->GameObject().Name(), "Post") << c.what;
      }
    }
    EXPECT_EQ(h.Probe("/Car").Count("Enter Post"), 0) << c.what << ": not there yet";
    if (postRef) c.atOneSecond(post);
    h.RunSeconds(1.0f);
    EXPECT_EQ(h.Probe("/Car").Count("Enter Post") > 0, c.heard) << c.what;
    EXPECT_EQ(h.Probe("/Car").Count("Enter Spare"), 0) << c.what;
    if (c.heard) {
      EXPECT_EQ(h.Probe("/Car").tagOf["Post"], "Pole") << c.what;
      EXPECT_GT(h.Probe("/Platform/Post").Count("Enter Car"), 0) << c.what;
    }
  }
}

TEST(PhysicsObstacleTest, AnObstacleMadeDynamicWhenHitIsKnockedAndTumbles) {
  for (bool release : {true, false}) {
    PhysicsHarness h("");
    Rigidbody* carBody = nullptr;
    Rigidbody* obstacleBody = nullptr;
    // A car in the air, facing -x (its right is +z), steered gently right every step.
    GameObject& car = AddBox(h, "Car", {0, 0, 0}, {0.05f, 0.05f, 0.1f}, &carBody);
    car.Transform().SetRotation(Quaternion::Euler(0, -90, 0));
    carBody->useGravity = false;
    auto& steer = car.AddComponent<TestSteer>();
    steer.steer = 0.2f;
    steer.steps = -1;
    // A post floating 5 cm ahead, its lower end in the car's way.
    GameObject& obstacle =
        AddBox(h, "Obstacle", {0, 0.06f, 0.1f}, {0.05f, 0.15f, 0.05f}, &obstacleBody);
    obstacleBody->SetIsKinematic(true);
    Ref<Rigidbody> target = obstacleBody;
    if (release) {
      car.GetComponent<PhysicsProbe>()->onEnter = [target](PhysicsProbe&, const Collision&) {
        target->SetIsKinematic(false);
      };
    }
    h.RunSeconds(1);
    EXPECT_EQ(car.GetComponent<PhysicsProbe>()->Count("Enter Obstacle"), 1) << release;
    EXPECT_EQ(obstacle.GetComponent<PhysicsProbe>()->Count("Enter Car"), 1) << release;
    Vector3 at = obstacle.Transform().Position();
    float turned = Quaternion::Angle(obstacle.Transform().Rotation(), Quaternion::Identity());
    if (release) {
      EXPECT_GT(at.z, 0.15f) << "knocked forward";
      EXPECT_LT(at.y, -1) << "fell";
      EXPECT_GT(turned, 10);
    } else {
      EXPECT_EQ(at, (Vector3{0, 0.06f, 0.1f})) << "a kinematic obstacle is not pushed";
      EXPECT_NEAR(car.Transform().Position().z, 0.05f, 1e-3f) << "it stops against it";
    }
  }
}

// ---- triggers and contacts -----------------------------------------------------------------

TEST(PhysicsTriggerTest, TheSensorHearsEachCheckpointPassOnceAndOnlyCheckpointsMeetIt) {
  // On a static platform the coin and the checkpoint ride its collider, each in a compound of
  // its own layer; on the kinematic one they are the platform body's triggers.
  for (bool kinematicPlatform : {true, false}) {
    PhysicsHarness h;
    if (!kinematicPlatform) MakePlatformStatic(h);
    // The checkpoint passes the car after a quarter turn (0.9 s) and every 3.6 s from then on;
    // the coin after three quarters (2.7 s).
    h.RunSeconds(5.5f);
    // The platform's object hears its body's triggers; a static platform has no body.
    const int viaBody = kinematicPlatform ? 1 : 0;
    struct Expect {
      const char* probe;
      const char* line;
      int count;
    } expected[] = {
        {"/Car/Sensor", "Trigger Checkpoint", 2},  // the sensor's own object
        {"/Car", "Trigger Checkpoint", 2},         // and its body's object
        {"/Platform/Checkpoint", "Trigger Sensor", 2},
        {"/Car", "Trigger Coin", 1},  // through the car's box (layer Car meets Default)
        {"/Platform/Coin", "Trigger Car", 1},
        {"/Car/Sensor", "Trigger Coin", 0},  // Checkpoint meets only Checkpoint
        {"/Platform/Coin", "Trigger Sensor", 0},
        {"/Platform/Checkpoint", "Trigger Car", 0},
        {"/Platform", "Trigger Sensor", 2 * viaBody},  // the checkpoint's body's object
        {"/Platform", "Trigger Car", 1 * viaBody},
        {"/Car", "Enter Checkpoint", 0},  // triggers make no collisions
    };
    for (const Expect& e : expected) {
      EXPECT_EQ(h.Probe(e.probe).Count(e.line), e.count)
          << e.probe << " heard \"" << e.line << "\" on the "
          << (kinematicPlatform ? "kinematic" : "static") << " platform";
    }
  }
}

TEST(PhysicsContactTest, ARestingCarHearsThePlatformEveryStepAfterTheFirst) {
  PhysicsHarness h;
  h.RunFrames(48);  // 40 steps, before the checkpoint comes round
  std::vector<std::string> expected(40, "Stay Platform");
  expected.front() = "Enter Platform";
  EXPECT_EQ(h.Probe("/Car").heard, expected);
  EXPECT_EQ(h.Probe("/Car").tagOf["Platform"], "Platform");
  EXPECT_GT(h.Probe("/Car").lastNormal.y, 0.99f) << "from the platform towards the car";
  std::vector<std::string> platformHeard = h.Probe("/Platform").heard;
  EXPECT_EQ(platformHeard.size(), 40u);
  EXPECT_EQ(platformHeard.back(), "Stay Car");
  EXPECT_LT(h.Probe("/Platform").lastNormal.y, -0.99f);
}

// ---- callbacks that change the world -------------------------------------------------------

TEST(PhysicsCallbackTest, ContactCallbacksMayChangeTheWorldFreely) {
  struct Case {
    const char* name;
    std::function<void(PhysicsHarness&)> onFirstContact;
    std::function<void(PhysicsHarness&)> check;  // after a second more
  } cases[] = {
      {"the platform destroyed at once",
       [](PhysicsHarness& h) { h.World().DestroyImmediate(h.At("/Platform")); },
       [](PhysicsHarness& h) { EXPECT_LT(h.At("/Car").Transform().Position().y, -2); }},
      {"the car destroyed at the end of the frame",
       [](PhysicsHarness& h) { h.World().Destroy(h.At("/Car")); },
       [](PhysicsHarness& h) {
         EXPECT_EQ(h.World().FindPath("/Car"), nullptr);
         EXPECT_EQ(h.Probe("/Platform").Count("Enter Car"), 1);
       }},
      {"the platform made a trigger",
       [](PhysicsHarness& h) { h.Get<CylinderCollider>("/Platform").SetIsTrigger(true); },
       [](PhysicsHarness& h) { EXPECT_LT(h.At("/Car").Transform().Position().y, -2); }},
      {"the car made kinematic",
       [](PhysicsHarness& h) { h.Get<Rigidbody>("/Car").SetIsKinematic(true); },
       [](PhysicsHarness& h) {
         Vector3 at = h.At("/Car").Transform().Position();
         EXPECT_NEAR(Vector3::Distance(at, {0, RestHeight, StartZ}), 0, 1e-4f);
         EXPECT_EQ(h.Probe("/Car").Count("Stay Platform"), 0) << "kinematic meets static: no";
       }},
      {"the car switched off", [](PhysicsHarness& h) { h.At("/Car").SetActive(false); },
       [](PhysicsHarness& h) {
         EXPECT_EQ(h.Probe("/Platform").heard, std::vector<std::string>{"Enter Car"});
         h.At("/Car").SetActive(true);
         h.RunSeconds(1);
         EXPECT_NEAR(h.At("/Car").Transform().Position().y, RestHeight, 1e-3f);
         EXPECT_GT(h.Probe("/Car").Count("Stay Platform"), 40);
       }},
      {"the car parented to the platform, the platform's body removed",
       [](PhysicsHarness& h) {
         h.At("/Car").Transform().SetParent(&h.At("/Platform").Transform());
         h.World().DestroyImmediate(h.Get<TestHeading>("/Platform/Car"));
         MakePlatformStatic(h);
       },
       [](PhysicsHarness& h) {
         // Carried round by its parent, a static collider turning beneath it.
         Vector3 at = h.At("/Platform/Car").Transform().Position();
         float platform = h.At("/Platform").Transform().EulerAngles().y;
         EXPECT_NEAR(Vector3::SignedAngle(Vector3::Forward(), {at.x, 0, at.z}, Vector3::Up()),
                     platform, 2);
         EXPECT_NEAR(std::hypot(at.x, at.z), StartZ, 1e-3f);
         EXPECT_NEAR(at.y, RestHeight, 1e-3f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PhysicsHarness h;
    PhysicsHarness* harness = &h;
    bool done = false;
    h.Probe("/Car").onEnter = [&](PhysicsProbe&, const Collision&) {
      if (!done) c.onFirstContact(*harness);
      done = true;
    };
    h.RunSeconds(1);
    ASSERT_TRUE(done);
    c.check(h);
  }
}

// ---- raycasts ------------------------------------------------------------------------------

TEST(PhysicsRaycastTest, FindsTheFirstColliderAlongTheRayWhereObjectsAreNow) {
  struct Case {
    const char* name;
    Vector3 origin, direction;
    float maxDistance;
    int layerMask;
    bool hitTriggers;
    const char* hit;  // null: nothing
    float distance;
  } cases[] = {
      {"down onto the platform", {0, 1, 0.3f}, {0, -1, 0}, 10, ~0, true, "Platform", 0.975f},
      {"any length of direction", {0, 1, 0.3f}, {0, -7, 0}, 10, ~0, true, "Platform", 0.975f},
      {"down onto the car", {0, 1, StartZ}, {0, -1, 0}, 10, ~0, true, "Car", 0.925f},
      {"a trigger first", {-0.6f, 1, 0}, {0, -1, 0}, 10, ~0, true, "Checkpoint", 0.9f},
      {"through a trigger", {-0.6f, 1, 0}, {0, -1, 0}, 10, ~0, false, "Platform", 0.975f},
      {"too short", {0, 1, 0.3f}, {0, -1, 0}, 0.9f, ~0, true, nullptr, 0},
      {"masked out", {0, 1, 0.3f}, {0, -1, 0}, 10, ~1, true, nullptr, 0},
      {"sideways at the car", {0, RestHeight, 0}, {0, 0, 1}, 10, 1 << 7, true, "Car", 0.575f},
  };
  for (const Case& c : cases) {
    // Before any step: the scene was only loaded.
    PhysicsHarness h;
    auto hit = h.Module().Raycast(c.origin, c.direction, c.maxDistance, c.layerMask, c.hitTriggers);
    if (!c.hit) {
      EXPECT_FALSE(hit) << c.name;
      continue;
    }
    ASSERT_TRUE(hit) << c.name;
    EXPECT_EQ(hit->collider->GameObject().Name(), c.hit) << c.name;
    // A cylinder's surface carries a margin of 0.1 mm.
    EXPECT_NEAR(hit->distance, c.distance, 2e-4f) << c.name;
    Vector3 expectedPoint = c.origin + c.direction.Normalized() * c.distance;
    EXPECT_NEAR(Vector3::Distance(hit->point, expectedPoint), 0, 2e-4f) << c.name;
    EXPECT_NEAR(Vector3::Dot(hit->normal, c.direction.Normalized()), -1, 1e-4f) << c.name;
  }
}

TEST(PhysicsRaycastTest, SeesAnObjectWhereGameCodeMovedItSinceTheLastStep) {
  PhysicsHarness h;
  h.RunFrames(3);
  h.At("/Car").Transform().SetPosition({0, RestHeight, -0.5f});
  auto hit = h.Module().Raycast({0, 1, -0.5f}, {0, -1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->GameObject().Name(), "Car");
  h.RunFrames(1);
  EXPECT_EQ(h.At("/Car").Transform().Position().z, -0.5f);
}

// ---- bodies and forces ---------------------------------------------------------------------

TEST(PhysicsBodyTest, ForcesChangeVelocityAsTheirModeSays) {
  struct Case {
    ForceMode mode;
    Vector3 push;
    int constraints;
    bool kinematic;
    Vector3 velocity;  // after one step, for a 2 kg body
  } cases[] = {
      {ForceMode::Force, {10, 0, 0}, 0, false, {0.1f, 0, 0}},
      {ForceMode::Acceleration, {10, 0, 0}, 0, false, {0.2f, 0, 0}},
      {ForceMode::Impulse, {10, 0, 0}, 0, false, {5, 0, 0}},
      {ForceMode::VelocityChange, {10, 0, 0}, 0, false, {10, 0, 0}},
      {ForceMode::Impulse, {10, 4, 10}, Constraints::FreezePositionX, false, {0, 2, 5}},
      {ForceMode::Impulse, {10, 0, 0}, 0, true, {0, 0, 0}},
  };
  for (bool simulated : {false, true}) {
    for (const Case& c : cases) {
      PhysicsHarness h("");
      Rigidbody* body = nullptr;
      AddBox(h, "Body", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, &body);
      body->mass = 2;
      body->useGravity = false;
      body->SetConstraints(c.constraints);
      body->SetIsKinematic(c.kinematic);
      h.RunFrames(2);  // one step: the body is simulated from now on
      if (!simulated) {
        // A body that has not joined yet keeps what it is given until it does.
        h.World().DestroyImmediate(*body);
        body = &h.At("/Body").AddComponent<Rigidbody>();
        body->mass = 2;
        body->useGravity = false;
        body->SetConstraints(c.constraints);
        body->SetIsKinematic(c.kinematic);
      }
      body->AddForce(c.push, c.mode);
      h.RunFrames(1);  // one step
      Vector3 v = body->Velocity();
      std::string label = "mode " + std::to_string(static_cast<int>(c.mode)) +
                          (simulated ? ", simulated" : ", before joining");
      EXPECT_NEAR(v.x, c.velocity.x, 1e-4f) << label;
      EXPECT_NEAR(v.y, c.velocity.y, 1e-4f) << label;
      EXPECT_NEAR(v.z, c.velocity.z, 1e-4f) << label;
    }
  }
}

TEST(PhysicsBodyTest, DragSlowsABodyEachStep) {
  for (float drag : {0.0f, 1.0f, 10.0f}) {
    PhysicsHarness h("");
    Rigidbody* body = nullptr;
    AddBox(h, "Body", {0, 0, 0}, {0.1f, 0.1f, 0.1f}, &body);
    body->useGravity = false;
    body->drag = drag;
    body->SetVelocity({1, 0, 0});
    h.RunSeconds(1.2f);  // 60 steps
    // Each step keeps 1 / (1 + drag x 0.02) of the velocity.
    EXPECT_NEAR(body->Velocity().x, std::pow(1 / (1 + drag * 0.02f), 60), 1e-3f) << drag;
  }
}

TEST(PhysicsBodyTest, TheModuleIsFoundOrNamedAsMissing) {
  Harness bare("engine-physics");
  EXPECT_THROW(Physics::Of(bare.engine), std::logic_error);
  PhysicsHarness h("");
  EXPECT_EQ(&Physics::Of(h.engine), h.engine.GetModule<Physics>());
  EXPECT_EQ(h.Module().Gravity(), (Vector3{0, -9.81f, 0}));
}

// ---- the layer matrix ----------------------------------------------------------------------

TEST(PhysicsLayerMatrixTest, EntriesNameTheOnlyLayersALayerMeets) {
  struct Case {
    const char* collisions;  // JSON, or null for none
    std::vector<std::pair<const char*, const char*>> meet, apart;
    const char* logged;  // a part of the warning, or null
  } cases[] = {
      {nullptr, {{"A", "A"}, {"A", "B"}, {"C", "B"}}, {}, nullptr},
      {R"({"A": ["A"]})", {{"A", "A"}, {"B", "C"}, {"B", "B"}}, {{"A", "B"}, {"C", "A"}}, nullptr},
      {R"({"A": ["A", "B"], "B": []})",
       {{"A", "A"}, {"C", "C"}},
       {{"A", "B"}, {"B", "B"}, {"A", "C"}},
       nullptr},
      {R"({"Nope": ["A"], "B": ["C"]})",
       {{"A", "A"}, {"C", "B"}},
       {{"B", "A"}},
       "\"Nope\" is not a layer"},
      {R"({"A": ["Nope"]})", {{"A", "B"}}, {}, "\"A\": \"Nope\" is not a layer"},
      {R"({"A": "B"})", {{"A", "B"}}, {}, "expected a list"},
      {R"(["A"])", {{"A", "B"}}, {}, "expected an object"},
  };
  for (const Case& c : cases) {
    nlohmann::json document = {{"layers", {"A", "B", "C"}}};
    if (c.collisions) document["collisions"] = nlohmann::json::parse(c.collisions);
    engine::Layers layers = engine::Layers::FromJson(document);
    engine::Log::Clear();
    CollisionMatrix matrix = CollisionMatrix::FromLayers(layers);
    std::string label = c.collisions ? c.collisions : "none";
    auto index = [&](const char* name) { return *layers.IndexOf(name); };
    for (auto [a, b] : c.meet)
      EXPECT_TRUE(matrix.Meets(index(a), index(b))) << label << " " << a << b;
    for (auto [a, b] : c.apart)
      EXPECT_FALSE(matrix.Meets(index(a), index(b))) << label << " " << a << b;
    std::vector<std::string> log = engine::Log::Recent();
    if (c.logged) {
      ASSERT_FALSE(log.empty()) << label;
      EXPECT_NE(log.back().find("[physics] config/layers.json: collisions: "), std::string::npos);
      EXPECT_NE(log.back().find(c.logged), std::string::npos) << log.back();
    } else {
      EXPECT_TRUE(log.empty()) << label;
    }
  }
}

TEST(PhysicsLayerMatrixTest, AChangedMatrixRefiltersPairsThatAlreadyTouch) {
  PhysicsHarness h;
  h.RunFrames(6);
  ASSERT_GT(h.Probe("/Car").Count("Stay Platform"), 0);
  int car = h.At("/Car").Layer(), platform = h.At("/Platform").Layer();
  h.Module().SetLayersMeet(car, platform, false);
  h.RunSeconds(1);
  EXPECT_LT(h.At("/Car").Transform().Position().y, -2) << "it falls through";
}

}  // namespace
}  // namespace whirlix::enginetest
