#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool countAllocations = false;
thread_local long allocations = 0;

}  // namespace

// GCC takes free() in a replaced operator delete for a mismatch with operator new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (countAllocations) ++allocations;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
// The nothrow form too (std::stable_sort's buffer takes it and gives it back by the plain
// delete above): left to the library, it would pair another allocator's new with free().
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countAllocations) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace whirlix::testing {

long AllocationsOf(const std::function<void()>& run) {
  allocations = 0;
  countAllocations = true;
  run();
  countAllocations = false;
  return allocations;
}

}  // namespace whirlix::testing
