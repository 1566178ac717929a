// Fixed arrays indexed from 1 with checked subscripts.
//
// FixedArray<T, N> is storage for cells 1 ... N (an aggregate: static
// instances start zeroed, constant tables are brace-initialised). ArrayRef<T>
// is a routine's view of a caller's array with the extent the routine
// declares for it (at most the array's own), or of storage of a size chosen
// at run time. Every subscript is checked against the declared bounds; one
// outside them throws RuntimeCheckFailed, naming the file and line of the
// subscript.
#pragma once

#include <cstdint>

#include "runtime/fatal.hpp"
#include "runtime/source_location.hpp"

namespace oscillg {

namespace detail {
[[noreturn]] inline void subscript_out_of_bounds(const source_location& where) {
  FATAL(where.file_name(), static_cast<int>(where.line()),
        "array subscript outside its declared bounds");
}
}  // namespace detail

template <class T, std::int32_t N>
struct FixedArray {
  static_assert(N >= 1, "a fixed array has at least one cell");
  static constexpr std::int32_t extent = N;

  constexpr T& operator()(std::int32_t i, source_location where = source_location::current()) {
    if (i < 1 || i > N) detail::subscript_out_of_bounds(where);
    return cell[i - 1];
  }
  constexpr const T& operator()(std::int32_t i,
                                source_location where = source_location::current()) const {
    if (i < 1 || i > N) detail::subscript_out_of_bounds(where);
    return cell[i - 1];
  }

  T cell[N];  // cell k is cell[k - 1]; public only so that the type stays an aggregate
};

template <class T>
class ArrayRef {
 public:
  // A view of cells 1 ... extent of `array`; an extent beyond the array's own
  // (or below zero) is itself a bounds failure at the caller's line.
  template <class U, std::int32_t N>
  ArrayRef(FixedArray<U, N>& array, std::int32_t extent,
           source_location where = source_location::current())
      : first_(array.cell), extent_(extent) {
    if (extent < 0 || extent > N) detail::subscript_out_of_bounds(where);
  }
  template <class U, std::int32_t N>
  ArrayRef(const FixedArray<U, N>& array, std::int32_t extent,
           source_location where = source_location::current())
      : first_(array.cell), extent_(extent) {
    if (extent < 0 || extent > N) detail::subscript_out_of_bounds(where);
  }

  // A view of cells 1 ... extent of the storage at `first` (extent values).
  ArrayRef(T* first, std::int32_t extent, source_location where = source_location::current())
      : first_(first), extent_(extent) {
    if (extent < 0) detail::subscript_out_of_bounds(where);
  }
  // A view of cells 1 ... extent of another view, at most as long.
  template <class U>
  ArrayRef(const ArrayRef<U>& other, std::int32_t extent,
           source_location where = source_location::current())
      : first_(other.data()), extent_(extent) {
    if (extent < 0 || extent > other.extent()) detail::subscript_out_of_bounds(where);
  }

  T& operator()(std::int32_t i, source_location where = source_location::current()) const {
    if (i < 1 || i > extent_) detail::subscript_out_of_bounds(where);
    return first_[i - 1];
  }
  std::int32_t extent() const { return extent_; }
  T* data() const { return first_; }

 private:
  T* first_;
  std::int32_t extent_;
};

}  // namespace oscillg
