/*
 * Numbers objects from an atomic counter starting at 1 and points each one's lifeline at it until
 * destruction.
 */
#include "engine/core/Object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<std::uint64_t> nextInstanceId{1};
}

Object::Object() : instanceId(nextInstanceId++), lifeline(std::make_shared<Lifeline>()) {
  lifeline->target = this;
}

Object::~Object() { CutLifeline(); }

void Object::CutLifeline() { lifeline->target = nullptr; }

}  // namespace engine
