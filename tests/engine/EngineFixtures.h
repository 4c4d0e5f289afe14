#pragma once
// Fixture components and a small engine for the engine core tests. The components write what
// happens to them into one shared log, so that a test can read the order of a frame's steps.

#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "support/TestEngine.h"

namespace whirlix::enginetest {

// The shared log of the fixture components ("A.Start", "A.Update", ...).
inline std::vector<std::string>& Journal() {
  static std::vector<std::string> lines;
  return lines;
}
inline void Note(std::string line) {
  Journal().push_back(std::move(line));
}

// Takes the log's lines so far and empties it.
inline std::vector<std::string> TakeJournal() {
  std::vector<std::string> lines;
  lines.swap(Journal());
  return lines;
}

// Writes "<label>.<Event>" for every life-cycle call; optional hooks add behaviour from code.
class TestRecorder : public engine::Component {
 public:
  std::string label = "?";
  bool logFixed = true;
  // Starts a task in Start that writes "<label>.Resume" once every frame.
  bool ticker = false;

  std::function<void(TestRecorder&)> onUpdate;
  std::function<void(TestRecorder&)> onFixedUpdate;
  std::function<void(TestRecorder&)> onDestroy;

  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("label", label);
    visitor.Field("logFixed", logFixed);
    visitor.Field("ticker", ticker);
  }
  void Awake() override { Note(label + ".Awake"); }
  void Start() override {
    Note(label + ".Start");
    if (ticker) StartCoroutine(Tick());
  }
  void FixedUpdate() override {
    if (logFixed) Note(label + ".FixedUpdate");
    if (onFixedUpdate) onFixedUpdate(*this);
  }
  void Update() override {
    Note(label + ".Update");
    if (onUpdate) onUpdate(*this);
  }
  void OnTapReleased() override { Note(label + ".Tap"); }
  void OnDestroy() override {
    Note(label + ".OnDestroy");
    if (onDestroy) onDestroy(*this);
  }

 private:
  engine::Task Tick() {
    while (true) {
      co_await engine::NextFrame();
      Note(label + ".Resume");
    }
  }
};

// A waypoint record, for lists of records in fields.
struct TestWaypoint {
  engine::Vector3 position;
  float wait = 0;
  engine::Ref<engine::GameObject> marker;
  void Fields(engine::FieldVisitor& visitor) {
    visitor.Field("position", position);
    visitor.Field("wait", wait);
    visitor.Field("marker", marker);
  }
};

// Holds one field of most kinds. In Awake it writes what it can see: "<label>.Awake
// find=<path of Find(find) or null> target=<path of target or null>", and with
// `reportPosition` " at=<world position>".
class TestLinks : public engine::Component {
 public:
  std::string label = "Links";
  std::string find;
  float speed = 0;
  int count = 0;
  bool flag = false;
  bool reportPosition = false;
  engine::Vector3 offset;
  std::vector<std::string> words;
  engine::Ref<engine::GameObject> target;
  engine::Ref<TestRecorder> recorder;
  std::vector<engine::Ref<engine::GameObject>> targets;
  std::vector<TestWaypoint> waypoints;

  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("label", label);
    visitor.Field("find", find);
    visitor.Field("speed", speed);
    visitor.Field("count", count);
    visitor.Field("flag", flag);
    visitor.Field("reportPosition", reportPosition);
    visitor.Field("offset", offset);
    visitor.Field("words", words);
    visitor.Field("target", target);
    visitor.Field("recorder", recorder);
    visitor.Field("targets", targets);
    visitor.Field("waypoints", waypoints);
  }
  void Awake() override {
    std::string found = "null";
    if (!find.empty()) {
      if (engine::GameObject* object = World().Find(find)) found = object->Path();
    }
    std::ostringstream line;
    line << label << ".Awake find=" << found << " target=" << (target ? target->Path() : "null");
    if (reportPosition) line << " at=" << Transform().Position();
    Note(line.str());
  }
};

// Adds a recorder labelled `label`; `configure` runs before it is attached (and so before Awake).
inline TestRecorder& AddRecorder(engine::GameObject& object, std::string label,
                                 const std::function<void(TestRecorder&)>& configure = {}) {
  auto recorder = std::make_unique<TestRecorder>();
  recorder->label = std::move(label);
  recorder->logFixed = false;
  if (configure) configure(*recorder);
  return static_cast<TestRecorder&>(object.Attach(std::move(recorder)));
}

inline void RegisterFixtureComponents() {
  engine::ComponentRegistry::Register<TestRecorder>("TestRecorder");
  engine::ComponentRegistry::Register<TestLinks>("TestLinks");
}

// An engine over one folder of tests/data, with fixed 1/60 s frames and an empty log.
class Harness {
 public:
  explicit Harness(const std::string& folder)
      : engine((RegisterFixtureComponents(), Journal().clear(), Settings(dataDir, folder))) {}
  ~Harness() { Journal().clear(); }

  engine::World& World() { return engine.World(); }
  void RunFrames(int count) {
    for (int i = 0; i < count; ++i) engine.RunFrame();
  }
  // The object at `path` from the top (active or not); throws when there is none.
  engine::GameObject& At(const std::string& path) {
    engine::GameObject* found = World().FindPath(path);
    if (!found) throw std::runtime_error("no object at \"" + path + "\"");
    return *found;
  }
  template <class T>
  T& Get(const std::string& path) {
    return At(path).RequireComponent<T>();
  }

  testing::TempDir dataDir;
  engine::Engine engine;

 private:
  static engine::EngineSettings Settings(const testing::TempDir& dir, const std::string& folder) {
    engine::EngineSettings settings;
    settings.dataDir = dir.Path();
    settings.assetRoots = {testing::TestData(folder)};
    return settings;
  }
};

}  // namespace whirlix::enginetest
