#pragma once
// NegativeList: a fixed-length array that takes any integer index and wraps it into range, so
// that "the checkpoint after the last" and "the one before the first" need no special cases:
// with 8 elements, index -1 is element 7 and index 8 is element 0.

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace whirlix {

template <class T>
class NegativeList {
 public:
  // `capacity` empty (default) elements.
  explicit NegativeList(int capacity = 0)
      : elements(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}
  // A copy of `source`: later changes to it do not reach the list.
  explicit NegativeList(const std::vector<T>& source) : elements(source) {}

  T& operator[](int index) { return elements[GetRealIdx(index)]; }
  const T& operator[](int index) const { return elements[GetRealIdx(index)]; }
  int Length() const { return static_cast<int>(elements.size()); }

  auto begin() { return elements.begin(); }
  auto end() { return elements.end(); }
  auto begin() const { return elements.begin(); }
  auto end() const { return elements.end(); }

 private:
  // The index modulo the length, in 0 .. Length - 1.
  std::size_t GetRealIdx(int index) const {
    int n = Length();
    if (n == 0) throw std::out_of_range("NegativeList: an empty list cannot be indexed");
    int real = index % n;  // truncating: has the sign of the index
    if (real < 0) real += n;
    return static_cast<std::size_t>(real);
  }

  std::vector<T> elements;
};

}  // namespace whirlix
