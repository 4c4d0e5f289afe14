#include "support/Drivers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/app/GameSetup.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"
#include "game/profile/SecurePlayerPrefs.h"
#include "game/profile/UserData.h"
#include "support/CarScene.h"
#include "support/Program.h"

namespace whirlix::testing {
namespace fs = std::filesystem;
namespace {

constexpr float Pi = 3.14159265f;
constexpr int FramesPerSecond = 60;
constexpr const char* PlayPath = "/Ui/Menu/Play";
constexpr const char* RestartPath = "/Ui/Results/Restart";

// Degrees the platform must still turn to bring world point `p` to the car's line (the car
// sits at (0, 0, -r)): the platform turns +z towards +x, so points ahead lie at positive x.
float DegreesAhead(engine::Vector3 p) { return std::atan2(p.x, -p.z) * 180 / Pi; }

// A collider's half extents along the platform's radius at `p` and across it.
std::pair<float, float> HalfExtents(const engine::Collider& collider, engine::Vector3 p) {
  const engine::Transform& transform = collider.Transform();
  engine::Vector3 scale = transform.LossyScale();
  engine::Vector3 out = engine::Vector3{p.x, 0, p.z}.Normalized();
  engine::Vector3 across{-out.z, 0, out.x};
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&collider)) {
    engine::Vector3 half = engine::Vector3::Scale(box->size, scale) * 0.5f;
    auto along = [&](engine::Vector3 axis) {
      return std::fabs(engine::Vector3::Dot(transform.Right() * half.x, axis)) +
             std::fabs(engine::Vector3::Dot(transform.Forward() * half.z, axis));
    };
    return {along(out), along(across)};
  }
  if (const auto* cylinder = dynamic_cast<const engine::CylinderCollider*>(&collider)) {
    float r = cylinder->radius * std::max(scale.x, scale.z);
    return {r, r};
  }
  if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&collider)) {
    float r = sphere->radius * std::max({scale.x, scale.y, scale.z});
    return {r, r};
  }
  return {0.02f, 0.02f};
}

// The chase camera: the first active camera under "Cameras".
const engine::Camera* ChaseCamera(engine::World& world) {
  engine::GameObject* cameras = world.Find("Cameras");
  if (!cameras) return nullptr;
  for (engine::Transform* child : cameras->Transform().Children()) {
    engine::GameObject& object = child->GameObject();
    if (!object.ActiveInHierarchy()) continue;
    if (const auto* camera = object.GetComponent<engine::Camera>()) return camera;
  }
  return nullptr;
}

Player* CarOf(engine::World& world) {
  engine::GameObject* global = world.Find("/Global");
  Global* root = global ? global->GetComponent<Global>() : nullptr;
  return root ? root->Player() : nullptr;
}

bool RunBegun(engine::World& world) {
  engine::GameObject* steering = world.Find("/Steering");
  Steering* steer = steering ? steering->GetComponent<Steering>() : nullptr;
  return steer && !steer->AiEnabled();
}

// The run's screen is up, as a player sees it: the game reads the steering keys again.
bool RunScreenUp(engine::World& world) {
  engine::GameObject* steering = world.Find("/Steering");
  Steering* steer = steering ? steering->GetComponent<Steering>() : nullptr;
  return steer && !steer->AiEnabled() && !steer->InputHeldForRun();
}

int CoinsOf(engine::World& world) {
  engine::GameObject* global = world.Find("/Global");
  Global* root = global ? global->GetComponent<Global>() : nullptr;
  return root && root->UserData() ? root->UserData()->Coins() : 0;
}

int TicketsOf(engine::World& world) {
  engine::GameObject* ui = world.Find("/Ui");
  Ui* hud = ui ? ui->GetComponent<Ui>() : nullptr;
  return hud ? hud->Score() : 0;
}

// Least-squares line through (t, v): the value at `at` and the slope.
std::pair<float, float> FitLine(const std::vector<std::pair<double, float>>& points, double at) {
  if (points.empty()) return {0, 0};
  if (points.size() == 1) return {points[0].second, 0};
  double st = 0, sv = 0;
  for (const auto& [t, v] : points) st += t, sv += v;
  const double n = static_cast<double>(points.size()), mt = st / n, mv = sv / n;
  double stt = 0, stv = 0;
  for (const auto& [t, v] : points) stt += (t - mt) * (t - mt), stv += (t - mt) * (v - mv);
  const double slope = stt > 0 ? stv / stt : 0;
  return {static_cast<float>(mv + slope * (at - mt)), static_cast<float>(slope)};
}

// What the driver plans against: the obstacles ahead in the platform's polar terms.
struct Blocker {
  const void* id;
  float ahead;         // degrees the platform must turn to bring it to the car
  float halfDegrees;   // half its extent across, in degrees at its radius, widened by the car's
  float inner, outer;  // the radii it covers
};

// The free radial gaps at a wall: the band between the kerb and the rim less every blocker
// whose span along the track overlaps the wall's, each edge moved in by `keepOff`.
std::vector<std::pair<float, float>> FreeGaps(const std::vector<Blocker>& blockers, const Blocker& wall,
                                              float kerb, float rim, float keepOff) {
  std::vector<std::pair<float, float>> gaps{{kerb + keepOff, rim - keepOff}};
  for (const Blocker& b : blockers) {
    if (std::fabs(b.ahead - wall.ahead) > b.halfDegrees + wall.halfDegrees) continue;
    const float lo = b.inner - keepOff, hi = b.outer + keepOff;
    std::vector<std::pair<float, float>> left;
    for (auto [from, to] : gaps) {
      if (lo > from) left.push_back({from, std::min(to, lo)});
      if (hi < to) left.push_back({std::max(from, hi), to});
    }
    gaps.clear();
    for (auto gap : left) {
      if (gap.second > gap.first) gaps.push_back(gap);
    }
  }
  return gaps;
}

}  // namespace

int RandomDriver::Key(engine::Engine&, long long frame) {
  if (frame >= until) {
    if (key != 0 || until == 0) {
      key = 0;
      until = frame + std::uniform_int_distribution<int>(6, 60)(random);  // rests 0.1-1 s
    } else {
      key = std::bernoulli_distribution(0.5)(random) ? -1 : 1;
      until = frame + std::uniform_int_distribution<int>(6, 18)(random);  // presses 100-300 ms
    }
  }
  return key;
}

HumanDriver::HumanDriver(const HumanLimits& limits, unsigned seed, int screenWidth, int screenHeight)
    : limits(limits),
      random(seed),
      width(screenWidth),
      height(screenHeight),
      trace(std::getenv("WHIRLIX_BOT_TRACE") != nullptr) {}

Glimpse HumanDriver::Look(engine::Engine& engine) {
  engine::World& world = engine.World();
  Glimpse glimpse;
  glimpse.time = engine.Time().TimeSinceStart();
  glimpse.key = held;
  glimpse.keySince = heldSinceTime;
  std::normal_distribution<float> jitter(0, limits.noise * Player::RimRadius);
  const engine::Camera* camera = ChaseCamera(world);
  auto shows = [&](engine::Vector3 p) {
    if (!camera) return false;
    engine::Vector3 s = camera->WorldToScreenPoint(p, width, height);
    return s.z > camera->nearClipPlane && s.x >= 0 && s.x <= static_cast<float>(width) && s.y >= 0 &&
           s.y <= static_cast<float>(height);
  };
  auto noisy = [&](engine::Vector3 p) { return engine::Vector3{p.x + jitter(random), p.y, p.z + jitter(random)}; };
  if (Player* car = CarOf(world)) {
    engine::Vector3 p = car->Transform().Position();
    glimpse.carSeen = shows(p);
    glimpse.car = noisy(p);
  }
  // The platform's turn, judged from the deck's marks near the car: a mark 0.7 out, seen with
  // the same noise as everything else.
  if (engine::GameObject* platform = world.FindWithTag("Platform")) {
    engine::Vector3 mark = platform->Transform().Rotation() * engine::Vector3{0, 0, -0.7f};
    glimpse.platformAngle = DegreesAhead(noisy(mark));
  }
  std::vector<engine::GameObject*> objects = world.FindGameObjectsWithTag("Obstacle");
  for (engine::GameObject* drum : world.FindGameObjectsWithTag("MetalMade")) objects.push_back(drum);
  for (engine::GameObject* object : objects) {
    if (!object->ActiveInHierarchy()) continue;
    const auto* collider = object->GetComponent<engine::Collider>();
    if (!collider) continue;
    engine::Vector3 p = object->Transform().Position();
    if (Radius(p) < 0.05f) {  // the infield's kerb ring round the centre
      float reach = HalfExtents(*collider, {0, 0, 1}).first;
      if (shows({0, p.y, -reach})) glimpse.infield = reach + jitter(random);
      continue;
    }
    if (!shows(p)) continue;
    auto [radial, across] = HalfExtents(*collider, p);
    glimpse.things.push_back({object, noisy(p), radial, across});
  }
  return glimpse;
}

float HumanDriver::Moved(double from, double to) const {
  constexpr double Lag = 2.0 / FramesPerSecond;
  float moved = 0;
  for (const auto& [time, key] : keysHeld) {
    if (time >= from - Lag - 1e-6 && time < to - Lag - 1e-6) moved += static_cast<float>(key);
  }
  return moved * Slide() / FramesPerSecond;
}

void HumanDriver::LearnSlide(const Glimpse& g) {
  // The slide is reached about 0.1 s after the press: only the glimpses after that count.
  const bool steady = g.carSeen && g.key != 0 && g.time - g.keySince >= 0.1;
  if (!steady || g.keySince != segmentSince) {
    if (segment.size() >= 4 && segment.back().first - segment.front().first >= 0.05) {
      const float slope = FitLine(segment, segment.back().first).second;
      const double span = segment.back().first - segment.front().first;
      // A line over n points spanning `span` seconds is as good as n x span squared.
      if (slope > 0.05f && slope < 2.0f) {
        const double weight = static_cast<double>(segment.size()) * span * span;
        slideSum += slope * weight;
        slideWeight += weight;
      }
    }
    segment.clear();
    segmentSince = g.keySince;
  }
  if (steady) segment.push_back({g.time, static_cast<float>(g.key) * Radius(g.car)});
}

int HumanDriver::Plan(engine::Engine& engine, double now) {
  // What was on screen a reaction time ago is the newest thing the driver knows.
  std::size_t newest = seen.size();
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].time <= now - limits.reactionSeconds + 1e-6) newest = i;
  }
  if (newest == seen.size()) return 0;
  const Glimpse& late = seen[newest];
  if (late.time > lastLearned) {
    LearnSlide(late);
    lastLearned = late.time;
  }
  if (late.infield > 0) infield = late.infield;
  // The platform's turn from what it saw over the half second before.
  std::vector<std::pair<double, float>> angles;
  float unwrap = 0, previous = 0;
  for (std::size_t i = 0; i <= newest; ++i) {
    const Glimpse& g = seen[i];
    if (i > 0) {
      float step = g.platformAngle - previous;
      if (step > 180) unwrap -= 360;
      if (step < -180) unwrap += 360;
    }
    previous = g.platformAngle;
    if (g.time >= late.time - 0.5) angles.push_back({g.time, g.platformAngle + unwrap});
  }
  const float spin = std::max(-FitLine(angles, late.time).second, 5.0f);  // degrees per second
  // Its car now: each radius it saw over the last tenth of a second, moved on by the keys it
  // held since, averaged.
  float radius = 0;
  int looks = 0;
  for (std::size_t i = 0; i <= newest; ++i) {
    const Glimpse& g = seen[i];
    if (!g.carSeen || g.time < late.time - 0.1) continue;
    radius += Radius(g.car) + Moved(g.time, now);
    ++looks;
  }
  if (looks == 0) return 0;
  radius /= static_cast<float>(looks);
  // Where it comes to rest if the hands let go now: the slide already under way.
  const float stop = radius + Moved(now, now + 1);
  Player* car = CarOf(engine.World());
  if (!car) return 0;
  const float halfWidth = car->GameObject().RequireComponent<engine::BoxCollider>().size.x * 0.5f *
                          car->Transform().LossyScale().x;
  const float carHalfLength = 0.07f;
  const float lateness = static_cast<float>(now - late.time);
  std::vector<Blocker> blockers;
  for (const Glimpse::Thing& thing : late.things) {
    // Where it is, judged from the last third of a second of looking at it, not one glance:
    // its radius and its place along the track, turned on to now by the spin it saw.
    float r = 0, ahead = 0;
    int times = 0;
    for (std::size_t i = 0; i <= newest; ++i) {
      const Glimpse& g = seen[i];
      if (g.time < late.time - 0.33) continue;
      for (const Glimpse::Thing& other : g.things) {
        if (other.id != thing.id) continue;
        r += Radius(other.position);
        ahead += DegreesAhead(other.position) - spin * static_cast<float>(late.time - g.time);
        ++times;
      }
    }
    r /= static_cast<float>(times);
    ahead = ahead / static_cast<float>(times) - spin * lateness;
    const float half = (thing.tangentHalf + carHalfLength) / std::max(r, 0.1f) * 180 / Pi;
    if (ahead + half < 0 || ahead > 180) continue;  // gone by, or far round the platform
    blockers.push_back({thing.id, ahead, half, r - thing.radialHalf, r + thing.radialHalf});
  }
  std::sort(blockers.begin(), blockers.end(),
            [](const Blocker& a, const Blocker& b) { return a.ahead - a.halfDegrees < b.ahead - b.halfDegrees; });
  constexpr float Margin = 0.02f, Rim = 1.0f, Tolerance = 0.018f;
  const float keepOff = halfWidth + Margin;
  auto inLane = [&](const Blocker& b, float at) { return at > b.inner - keepOff && at < b.outer + keepOff; };
  auto arrives = [&](const Blocker& b) { return (b.ahead - b.halfDegrees) / spin; };
  // The wall it aims past is kept until it has gone by, unless something nearer stands in its
  // lane or in the way of the aim.
  if (wall && now > wallPassed) wall = nullptr;
  const Blocker* next = nullptr;
  for (const Blocker& b : blockers) {
    if (wall && b.id == wall) break;
    if (inLane(b, stop) || inLane(b, radius) || (wall && inLane(b, aim))) {
      next = &b;
      break;
    }
  }
  if (next) {
    const float time = std::max(arrives(*next), 0.0f);
    std::vector<std::pair<float, float>> gaps = FreeGaps(blockers, *next, infield, Rim, keepOff);
    if (gaps.empty()) gaps = FreeGaps(blockers, *next, infield, Rim, halfWidth);
    float best = 1e9f;
    bool bestInTime = false;
    for (auto [lo, hi] : gaps) {
      const float middle = (lo + hi) / 2, distance = std::fabs(middle - stop);
      const bool inTime = distance / Slide() < time;
      if ((inTime && !bestInTime) || (inTime == bestInTime && distance < best)) {
        best = distance;
        bestInTime = inTime;
        aim = middle;
      }
    }
    if (!gaps.empty()) {
      wall = next->id;
      wallPassed = now + (next->ahead + next->halfDegrees) / spin;
    }
  }
  // With no wall in its lane it keeps clear of the kerb and the rim.
  float target = wall ? aim : std::clamp(stop, infield + keepOff, Rim - keepOff);
  // It lets go once near enough, and starts a press only for more than half of what its
  // shortest press moves the car.
  const float off = stop - target;
  const float start = held != 0 ? Tolerance : std::max(Tolerance, 0.5f * limits.minHoldSeconds * Slide());
  int key = 0;
  if (off > start) key = -1;        // towards the centre
  else if (off < -start) key = 1;   // out towards the rim
  if (trace) {
    std::fprintf(stderr,
                 "t %.2f saw %.2f: r %.3f spin %.1f slide %.3f things %zu infield %.2f -> est %.3f stop %.3f "
                 "wall %s in %.2f s aim %.3f want %d\n",
                 now, late.time, Radius(late.car), spin, Slide(), late.things.size(), infield, radius, stop,
                 wall ? "yes" : "no", wall ? wallPassed - now : 0.0, target, key);
  }
  return key;
}

int HumanDriver::Hands(int wanted, long long frame) {
  while (!changes.empty() && changes.front() <= frame - FramesPerSecond) changes.pop_front();
  const long long minHold = static_cast<long long>(std::ceil(limits.minHoldSeconds * FramesPerSecond - 1e-3));
  if (wanted == held || frame - heldSince < minHold) return held;
  // A press (from rest or a switch from the other key) is only made with a change to spare
  // for its release: a key that cannot be let go in time carries the car past its aim. Short
  // of that, a key held is at least let go: no person is stuck holding a key they do not want.
  const int spare = limits.changesPerSecond - static_cast<int>(changes.size());
  if (wanted != 0 && spare >= 2) {
    held = wanted;
  } else if (held != 0 && spare >= 1) {
    held = 0;
  } else {
    return held;
  }
  heldSince = frame;
  changes.push_back(frame);
  return held;
}

int HumanDriver::Key(engine::Engine& engine, long long frame) {
  const double now = engine.Time().TimeSinceStart();
  seen.push_back(Look(engine));
  while (seen.size() > 2 && seen[1].time < now - limits.reactionSeconds - 0.6) seen.pop_front();
  // Until the run's screen is up the keys do not steer (they were the menu's): it waits.
  const int key = RunScreenUp(engine.World()) ? Hands(Plan(engine, now), frame) : held;
  if (heldSince == frame) heldSinceTime = now;
  keysHeld.push_back({now, key});
  while (keysHeld.size() > 1 && keysHeld.front().first < now - limits.reactionSeconds - 0.2) keysHeld.pop_front();
  if (trace) std::fprintf(stderr, "frame %lld key %d\n", frame, key);
  return key;
}

std::unique_ptr<Driver> MakeDriver(const std::string& name, unsigned seed, int screenWidth,
                                   int screenHeight) {
  if (name == "idle") return std::make_unique<IdleDriver>();
  if (name == "random") return std::make_unique<RandomDriver>(seed);
  for (const HumanLimits& limits : {Novice, Casual, Skilled}) {
    if (name == limits.name) return std::make_unique<HumanDriver>(limits, seed, screenWidth, screenHeight);
  }
  // "probe-MS-NOISE-HOLDMS-CHANGES": a driver of any limits, to look at the model itself.
  if (name.rfind("probe-", 0) == 0) {
    static std::string label = name;
    float ms = 0, noise = 0, hold = 0;
    int rate = 0;
    if (std::sscanf(name.c_str(), "probe-%f-%f-%f-%d", &ms, &noise, &hold, &rate) != 4) {
      throw std::invalid_argument("probe-MS-NOISE-HOLDMS-CHANGES, got \"" + name + "\"");
    }
    return std::make_unique<HumanDriver>(HumanLimits{label.c_str(), ms / 1000, hold / 1000, rate, noise}, seed,
                                         screenWidth, screenHeight);
  }
  throw std::invalid_argument("unknown driver \"" + name + "\" (idle, random, novice, casual, skilled)");
}

namespace {

// The program's headless platform, with the driver's hands instead of a script file: fixed
// 1/60 s frames; a tap pressed in one frame and released in the next; keys applied as a
// script's keydown and keyup lines are, and written down as such. With a driver maker it plays
// a session: after each crash it waits for the results card, lets it stand a while and taps
// RESTART, and a fresh driver (the same person, a new run) takes the next run.
class LivePlatform final : public engine::Platform {
 public:
  LivePlatform(Driver& driver, long long tapFrame) : driver(&driver), tapFrame(tapFrame) {}
  LivePlatform(std::function<std::unique_ptr<Driver>()> makeDriver, long long tapFrame, long long restartFrames)
      : makeDriver(std::move(makeDriver)), tapFrame(tapFrame), restartFrames(restartFrames) {}

  void PollEvents(engine::Engine& engine) override {
    engine::Input& input = engine.Input();
    for (engine::Vector2 point : tapsToRelease) input.SetPointer(point, false);
    tapsToRelease.clear();
    const long long frame = engine.Time().FrameCount();
    engine::World& world = engine.World();
    if (frame == tapFrame) Tap(engine, frame, PlayPath);
    if (makeDriver) Restarts(engine, frame);
    Player* car = CarOf(world);
    if (!driving && frame > tapFrame && frame > restartTapped && RunBegun(world) && car && !car->IsDead()) {
      driving = true;
      ++runs;
      if (makeDriver) {
        owned = makeDriver();
        driver = owned.get();
      }
    }
    if (driving && car && car->IsDead()) driving = false;
    const int key = driving ? driver->Key(engine, frame) : 0;  // a crash: the hands let go
    if (key == held) return;
    if (held != 0) Keys(engine, frame, held, false);
    if (key != 0) Keys(engine, frame, key, true);
    held = key;
  }
  float FrameDuration(engine::Engine&) override { return engine::Time::HeadlessDeltaTime; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return true; }

  std::ostringstream script;
  bool driving = false;
  int runs = 0;

 private:
  // Once the results card is in, RESTART after `restartFrames`.
  void Restarts(engine::Engine& engine, long long frame) {
    engine::GameObject* ui = engine.World().Find("/Ui");
    auto* screens = ui ? ui->GetComponent<engine::Animator>() : nullptr;
    const bool results = screens && ShownScreen(*screens) == Screen::Results;
    if (!results) {
      resultsSince = -1;
      return;
    }
    if (resultsSince < 0) resultsSince = frame;
    if (frame == resultsSince + restartFrames) {
      Tap(engine, frame, RestartPath);
      restartTapped = frame;
    }
  }
  void Tap(engine::Engine& engine, long long frame, const char* path) {
    engine::GameObject* target = engine.World().Find(path);
    engine::TapRouter* router = engine.GetModule<engine::TapRouter>();
    std::optional<engine::Vector2> point = target && router ? router->TapPointOf(engine, *target) : std::nullopt;
    if (!point) throw std::runtime_error(std::string("no ") + path + " to tap at frame " + std::to_string(frame));
    engine.Input().ReportDevice(engine::InputDevice::Mouse);
    engine.Input().SetPointer(*point, true);
    tapsToRelease.push_back(*point);
    script << frame << " tap " << path << "\n";
  }
  void Keys(engine::Engine& engine, long long frame, int key, bool down) {
    if (down) engine.Input().ReportDevice(engine::InputDevice::Keyboard);
    engine.Input().SetKey(key < 0 ? engine::KeyCode::LeftArrow : engine::KeyCode::RightArrow, down);
    script << frame << (down ? " keydown " : " keyup ") << (key < 0 ? "Left" : "Right") << "\n";
  }

  Driver* driver = nullptr;
  std::function<std::unique_ptr<Driver>()> makeDriver;
  std::unique_ptr<Driver> owned;
  long long tapFrame;
  long long restartFrames = 0;
  long long resultsSince = -1, restartTapped = -1;
  std::vector<engine::Vector2> tapsToRelease;
  int held = 0;
};

engine::LaunchOptions Headless(const fs::path& dataDir, int width, int height) {
  engine::LaunchOptions options;
  options.headless = true;
  options.dataDir = dataDir;
  options.windowWidth = width;
  options.windowHeight = height;
  options.windowSizeGiven = true;
  return options;
}

std::unique_ptr<engine::Engine> ProgramEngine(const fs::path& dataDir, int width, int height) {
  Global::ForgetCreatedForTests();
  engine::Log::Clear();
  return MakeGameEngine(Headless(dataDir, width, height), dataDir, engine::Resources::DefaultRoots());
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace

void WriteProfile(const fs::path& dataDir, int car, int width, int height) {
  const std::string name = CarScene::CarName(car);
  fs::create_directories(dataDir);
  auto engine = ProgramEngine(dataDir, width, height);
  auto password = [&](const char* key) {
    return engine->Config().GetString(std::string("profile.") + key);
  };
  SecurePlayerPrefs::SetInt("SelectedCar", car, password("KeySelectedCar"));
  SecurePlayerPrefs::SetBool(name, false, password("KeyCarLock"));
  engine::PlayerPrefs::Save();
}

PlayedRun PlayProgramRun(const RunPlan& plan, Driver& driver, const fs::path& profile, const fs::path& work) {
  const fs::path dataDir = work / "played";
  CopyFolder(profile, dataDir);
  auto engine = ProgramEngine(dataDir, plan.width, plan.height);
  auto owned = std::make_unique<LivePlatform>(driver, plan.playFrame);
  LivePlatform& platform = *owned;
  engine->SetPlatform(std::move(owned));
  engine->LoadSceneNow("Splash");
  PlayedRun played;
  RunResult& result = played.result;
  result.tapFrame = plan.playFrame;
  const long long limitFrame = plan.playFrame + static_cast<long long>(plan.limitSeconds * FramesPerSecond);
  int startCoins = 0;
  for (long long frame = 0;; ++frame) {
    if (frame == plan.playFrame) startCoins = CoinsOf(engine->World());
    engine->RunFrame();
    if (frame > plan.playFrame + 30 && !platform.driving) {
      throw std::runtime_error("the tap on PLAY at frame " + std::to_string(plan.playFrame) + " began no run");
    }
    Player* car = CarOf(engine->World());
    result.crashed = platform.driving && car && car->IsDead();
    if (result.crashed || frame >= limitFrame) {
      result.endFrame = frame;
      break;
    }
  }
  result.seconds = static_cast<float>(result.endFrame + 1 - result.tapFrame) / FramesPerSecond;
  result.tickets = TicketsOf(engine->World());
  result.coins = CoinsOf(engine->World()) - startCoins;
  // WHIRLIX_BOT_CRASHES=1: where on the platform each run ended (the track's own angles, as
  // tools/track/make_track.py lays them out), to find the places that end runs.
  if (std::getenv("WHIRLIX_BOT_CRASHES") != nullptr && result.crashed) {
    engine::GameObject* deck = engine->World().FindWithTag("Platform");
    Player* car = CarOf(engine->World());
    if (deck && car) {
      engine::Vector3 local = deck->Transform().InverseTransformPoint(car->Transform().Position());
      std::fprintf(stderr, "crash: %d tickets, %.1f s, at %.0f degrees, radius %.3f\n", result.tickets,
                   result.seconds, std::atan2(local.x, local.z) * 180 / Pi, std::hypot(local.x, local.z));
    }
  }
  // The replay's evidence: the profile before the tap, the frame before the end and the end.
  platform.script << result.tapFrame - 1 << " dump start.json\n"
                  << result.endFrame - 1 << " dump before.json\n"
                  << result.endFrame << " dump end.json\n"
                  << result.endFrame + 1 << " quit\n";
  played.script = platform.script.str();
  return played;
}

namespace {

// Plays `script` with build/whirlix --headless on a fresh copy of `profile`, at `width` x
// `height`; answers the folder where the script's dumps are.
fs::path ReplayScript(const std::string& script, const fs::path& profile, const fs::path& work, int width,
                      int height) {
  const fs::path dataDir = work / "replayed", scripts = work / "replay";
  CopyFolder(profile, dataDir);
  fs::create_directories(scripts);
  WriteFile(scripts / "script.txt", script);
  Finished finished = RunWhirlix(work / "program",
                                 {"--headless", "--data-dir", dataDir.string(), "--window",
                                  std::to_string(width) + "x" + std::to_string(height), "--script",
                                  (scripts / "script.txt").string(), "--dump-state", (scripts / "exit.json").string()});
  if (finished.exitCode != 0) throw std::runtime_error("the replay failed: " + finished.Describe());
  return scripts;
}

}  // namespace

RunResult ReplayRun(const RunPlan& plan, const PlayedRun& played, const fs::path& profile, const fs::path& work) {
  const fs::path scripts = ReplayScript(played.script, profile, work, plan.width, plan.height);
  nlohmann::json start = ReadDump(scripts / "start.json"), before = ReadDump(scripts / "before.json"),
                 end = ReadDump(scripts / "end.json");
  RunResult result;
  result.tapFrame = played.result.tapFrame;
  result.endFrame = played.result.endFrame;
  const bool aliveBefore = !before["car"]["crashed"].get<bool>();
  result.crashed = aliveBefore && end["car"]["crashed"].get<bool>();
  if (!aliveBefore) result.endFrame = -1;  // crashed earlier than in process
  result.seconds = played.result.seconds;
  result.tickets = end["ui"]["score"].get<int>();
  result.coins = end["profile"]["Coins"].get<int>() - start["profile"]["Coins"].get<int>();
  if (end["garage"]["model"].get<std::string>() != CarScene::CarName(plan.car)) result.endFrame = -2;
  return result;
}

SessionResult PlaySession(const SessionPlan& plan, const fs::path& profile, const fs::path& work) {
  const fs::path dataDir = work / "session";
  CopyFolder(profile, dataDir);
  auto engine = ProgramEngine(dataDir, plan.width, plan.height);
  const bool menuOnly = plan.driver == "menu";
  const std::string driverName = plan.driver == "mash" ? "idle" : plan.driver;
  unsigned run = 0;
  auto makeDriver = [&] { return MakeDriver(driverName, plan.seed * 7919 + run++, plan.width, plan.height); };
  auto owned = std::make_unique<LivePlatform>(makeDriver, menuOnly ? -1 : plan.playFrame,
                                              static_cast<long long>(plan.restartSeconds * FramesPerSecond));
  LivePlatform& platform = *owned;
  engine->SetPlatform(std::move(owned));
  engine->LoadSceneNow("Splash");
  SessionResult result;
  const long long frames = static_cast<long long>(plan.minutes * 60 * FramesPerSecond);
  int coins = -1;
  for (long long frame = 0; frame < frames; ++frame) {
    engine->RunFrame();
    const int now = CoinsOf(engine->World());
    if (coins < 0) result.startCoins = now;
    if (now != coins) result.coins.push_back({static_cast<float>(frame + 1) / FramesPerSecond / 60, now});
    coins = now;
  }
  result.endCoins = coins;
  result.runs = platform.runs;
  platform.script << frames - 1 << " dump end.json\n" << frames << " quit\n";
  result.script = platform.script.str();
  return result;
}

int ReplaySessionCoins(const SessionPlan& plan, const SessionResult& played, const fs::path& profile,
                       const fs::path& work) {
  const fs::path scripts = ReplayScript(played.script, profile, work, plan.width, plan.height);
  return ReadDump(scripts / "end.json")["profile"]["Coins"].get<int>();
}

KeyTiming MeasureKeys(const std::string& script) {
  KeyTiming timing;
  std::istringstream in(script);
  std::vector<long long> changeFrames;
  std::map<std::string, long long> pressedAt;  // key name: frame of its keydown
  long long lastFrame = -1, firstTap = -1;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    long long frame = 0;
    std::string command, key;
    if (!(words >> frame >> command)) continue;
    if (command == "tap" && firstTap < 0) firstTap = frame;
    if (command == "quit" && firstTap >= 0) timing.span = frame - firstTap;
    if (command != "keydown" && command != "keyup") continue;
    words >> key;
    if (command == "keydown") {
      pressedAt[key] = frame;
    } else if (pressedAt.contains(key)) {
      const int length = static_cast<int>(frame - pressedAt[key]);
      timing.shortestPress = std::min(timing.shortestPress, length);
      ++timing.presses;
      timing.pressFrames += length;
      pressedAt.erase(key);
    }
    // A switch (keyup and keydown on one frame) is one change.
    if (frame != lastFrame) changeFrames.push_back(frame);
    lastFrame = frame;
  }
  timing.changes = static_cast<int>(changeFrames.size());
  for (std::size_t i = 1; i < changeFrames.size(); ++i) {
    timing.shortestState = std::min(timing.shortestState, static_cast<int>(changeFrames[i] - changeFrames[i - 1]));
  }
  for (std::size_t i = 0, j = 0; i < changeFrames.size(); ++i) {
    while (changeFrames[j] <= changeFrames[i] - FramesPerSecond) ++j;
    timing.mostChangesInASecond = std::max(timing.mostChangesInASecond, static_cast<int>(i - j + 1));
  }
  return timing;
}

RunResult PlayRun(CarScene& scene, Driver& driver, int playFrame, float limitSeconds) {
  scene.game.RunFrames(playFrame);
  scene.TapPlay();
  for (int i = 0; i < 10 && scene.Steer().AiEnabled(); ++i) scene.game.RunFrames(1);
  if (scene.Steer().AiEnabled()) throw std::runtime_error("the tap on PLAY began no run");
  engine::Engine& engine = scene.game.engine;
  const double start = engine.Time().TimeSinceStart();
  const int startCoins = CoinsOf(engine.World());
  RunResult result;
  const int limitFrames = static_cast<int>(limitSeconds * FramesPerSecond);
  for (int frame = 0; frame < limitFrames && !scene.Car().IsDead(); ++frame) {
    int key = driver.Key(engine, engine.Time().FrameCount());
    engine.Input().SetKey(engine::KeyCode::LeftArrow, key < 0);
    engine.Input().SetKey(engine::KeyCode::RightArrow, key > 0);
    scene.game.RunFrames(1);
  }
  result.crashed = scene.Car().IsDead();
  result.seconds = static_cast<float>(engine.Time().TimeSinceStart() - start);
  result.tickets = scene.Hud().Score();
  result.coins = CoinsOf(engine.World()) - startCoins;
  engine.Input().SetKey(engine::KeyCode::LeftArrow, false);
  engine.Input().SetKey(engine::KeyCode::RightArrow, false);
  return result;
}

}  // namespace whirlix::testing
