// The integrand as the quadrature routines receive it.
//
// INTEGRAND is the classic form: a plain function of one real argument,
// passed by reference and only read, returning f(x), with no context.
//
// IntegrandRef is a non-owning reference to any integrand: a lambda with
// captures, a function object, a function pointer (INTEGRAND included), or a
// batch integrand that fills the values of many abscissae in one call. It is
// two pointers, copied freely, never allocates, and must not outlive the
// callable it refers to (as an argument of one call it never does). The rule
// hands it the 21 abscissae of one application at once, in the order in
// which it would call a scalar integrand; a scalar integrand is then called
// once per abscissa in that order, inlined into the loop.
//
// Contract for every integrand passed to the integrator or to the rule:
// - The returned value is used as it is, infinite or NaN included; the
//   integrator reports a result that such a value has made non-finite with
//   code 7.
// - The rule evaluates exactly 21 abscissae per application, and the
//   integrator counts evaluations from that, never by counting calls.
// - It runs in the caller's thread. It may throw: the exception propagates
//   to the caller of the integrator or the rule, unchanged.
// - Its values must depend on the abscissa only, for the results to be
//   reproducible; its arithmetic is then the caller's (see the README on the
//   compile options that keep it the same on every build).
#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace oscillg {

using INTEGRAND = double (*)(const double& X);

// A batch integrand: fills fx[i] = f(x[i]) for i = 0 ... n - 1.
template <class G>
struct BatchIntegrand {
  G& evaluate;
};

// Marks `g`, callable as g(const double* x, double* fx, std::int32_t n), as a
// batch integrand: integrate(batch(g), ...). Holds a reference to g.
template <class G>
BatchIntegrand<G> batch(G& g) {
  return {g};
}

// A callable that an IntegrandRef takes as a scalar integrand: called with a
// double, it returns something convertible to double.
template <class F>
concept ScalarIntegrand = std::invocable<F&, const double&> &&
                          std::convertible_to<std::invoke_result_t<F&, const double&>, double>;

class IntegrandRef {
 public:
  // A scalar integrand; F is any callable double(double) or double(const double&).
  // A function or function pointer is held by value, any other callable by reference.
  template <class F>
    requires ScalarIntegrand<F> && (!std::same_as<std::remove_cvref_t<F>, IntegrandRef>)
  IntegrandRef(F&& f) noexcept {  // NOLINT(google-explicit-constructor): any callable converts
    using T = std::remove_reference_t<F>;
    if constexpr (std::is_function_v<T> || std::is_pointer_v<std::remove_cv_t<T>>) {
      using P = std::conditional_t<std::is_function_v<T>, T*, std::remove_cv_t<T>>;
      target_.function = reinterpret_cast<void (*)()>(static_cast<P>(f));
      evaluate_ = &scalar_function<P>;
    } else {
      target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(f)));
      evaluate_ = &scalar_object<T>;
    }
  }

  // A batch integrand, marked by batch().
  template <class G>
  IntegrandRef(BatchIntegrand<G> g) noexcept {  // NOLINT(google-explicit-constructor)
    target_.object = const_cast<void*>(static_cast<const void*>(std::addressof(g.evaluate)));
    evaluate_ = &batch_object<G>;
  }

  // fx[i] = f(x[i]) for i = 0 ... n - 1, in that order for a scalar integrand.
  void operator()(const double* x, double* fx, std::int32_t n) const {
    evaluate_(target_, x, fx, n);
  }

 private:
  union Target {
    void* object;
    void (*function)();
  };

  template <class F>
  static void scalar_object(Target target, const double* x, double* fx, std::int32_t n) {
    F& f = *static_cast<F*>(target.object);
    for (std::int32_t i = 0; i < n; ++i) fx[i] = static_cast<double>(f(x[i]));
  }
  template <class P>
  static void scalar_function(Target target, const double* x, double* fx, std::int32_t n) {
    const P f = reinterpret_cast<P>(target.function);
    for (std::int32_t i = 0; i < n; ++i) fx[i] = static_cast<double>(f(x[i]));
  }
  template <class G>
  static void batch_object(Target target, const double* x, double* fx, std::int32_t n) {
    (*static_cast<G*>(target.object))(x, fx, n);
  }

  Target target_;
  void (*evaluate_)(Target target, const double* x, double* fx, std::int32_t n);
};

}  // namespace oscillg
