// QK21: the 21-point Gauss-Kronrod rule on one finite interval [LOWER, UPPER].
//
// From 21 integrand values it forms, on the standard interval [-1, 1], the
// 10-point Gauss sum G and the 21-point Kronrod sum K (which shares the Gauss
// nodes), and returns, scaled by the half-length h:
//   INTEGRAL  K h, the rule's integral (with the orientation of the interval)
//   ERREST    |(K - G) h|, sharpened by DEVINT min(1, (200 ERREST/DEVINT)^1.5)
//             and floored at 50 RELPREC ABSINT unless ABSINT is near underflow
//   ABSINT    the rule's integral of |f|
//   DEVINT    the rule's integral of |f - m|, m = K/2 the mean value of f
// ERREST, ABSINT and DEVINT do not depend on the orientation; ERREST never
// exceeds DEVINT unless the floor is larger, and equals it exactly when the
// power reaches 1.
//
// Integrand values: the 21 abscissae are formed first and evaluated in one
// call of the IntegrandRef, in the order centre, Gauss pairs, Kronrod pairs,
// outermost first, c - d before c + d (a scalar integrand is called in that
// order). Values are used as returned and each is evaluated once; all 21 are
// held until the mean m, which the deviation needs, is known.
//
// Rounding, on which QAGS's exact comparisons rely: c, h, |h|, every d, every
// abscissa, every value, every s = u + v, m, every partial sum of G, K,
// ABSINT and DEVINT, INTEGRAL, ERREST and the floor factor t are stored as
// doubles; within one assignment the arithmetic is extended (the weighted term
// before it is added, the quotient and the power of the sharpening, the
// quotient and the product of the floor). Nothing outlives a call.
#include "quadrature/qk21.hpp"

#include <cmath>
#include <cstdint>

#include "quadrature/qk21_tables.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"
#include "runtime/qmaco.hpp"

namespace oscillg {

namespace {
constexpr std::int32_t NPOINT = 21;  // abscissae of one application
constexpr std::int32_t NPAIR = 10;   // pairs of off-centre points
constexpr std::int32_t NGAUSS = 5;   // Gauss pairs, at KNODE(2k)
constexpr std::int32_t CENTRE = 11;  // index of the centre in KNODE and KWEIGHT
constexpr double HALF = 0.5;
constexpr double SHARPEN = 200.0;    // scale of (K - G) h against DEVINT
constexpr double SHARPEXP = 1.5;     // exponent of the sharpening
constexpr double FLOORFAC = 50.0;    // floor of ERREST: FLOORFAC RELPREC ABSINT

// Place of the left point c - d of pair j in the order of evaluation: the
// centre at 1, the Gauss pairs j = 2, 4, ..., 10 at 2 ... 11, the Kronrod
// pairs j = 1, 3, ..., 9 at 12 ... 21; the right point c + d follows it.
constexpr std::int32_t left_of(std::int32_t j) { return j % 2 == 0 ? j : j + CENTRE; }
}  // namespace

Rule21 qk21(IntegrandRef f, const double LOWER, const double UPPER) {
  double RELPREC;
  double UNDERLIM;
  double OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  const double c = dbl((ext(LOWER) + UPPER) * HALF);
  const double h = dbl((ext(UPPER) - LOWER) * HALF);
  const double habs = dbl(abs(ext(h)));

  // The 21 abscissae, then their values, all in one evaluation.
  FixedArray<double, NPOINT> X;
  FixedArray<double, NPOINT> FX;
  X(1) = c;
  for (std::int32_t i = 1; i <= NPAIR; ++i) {
    const double d = dbl(ext(h) * KNODE(i));
    X(left_of(i)) = dbl(ext(c) - d);
    X(left_of(i) + 1) = dbl(ext(c) + d);
  }
  f(X.cell, FX.cell, NPOINT);
  const auto FLEFT = [&](std::int32_t j) { return FX(left_of(j)); };       // f(c - d)
  const auto FRIGHT = [&](std::int32_t j) { return FX(left_of(j) + 1); };  // f(c + d)

  Rule21 rule;
  double& INTEGRAL = rule.integral;
  double& ERREST = rule.error;
  double& ABSINT = rule.absint;
  double& DEVINT = rule.devint;

  double G = 0.0;
  const double fc = FX(1);
  double K = dbl(ext(KWEIGHT(CENTRE)) * fc);
  ABSINT = dbl(abs(ext(K)));

  // One pair of points +-KNODE(j): pair() returns the rounded sum s of its two
  // values; kronrod_terms() adds the pair's terms to K and ABSINT. The Gauss
  // loop adds its term to G between the two.
  auto pair = [&](std::int32_t j) -> double { return dbl(ext(FLEFT(j)) + FRIGHT(j)); };
  auto kronrod_terms = [&](std::int32_t j, double s) {
    K = dbl(ext(K) + ext(KWEIGHT(j)) * s);
    ABSINT = dbl(ext(ABSINT) + ext(KWEIGHT(j)) * (abs(ext(FLEFT(j))) + abs(ext(FRIGHT(j)))));
  };

  for (std::int32_t k = 1; k <= NGAUSS; ++k) {
    const std::int32_t j = 2 * k;
    const double s = pair(j);
    G = dbl(ext(G) + ext(GWEIGHT(k)) * s);
    kronrod_terms(j, s);
  }
  for (std::int32_t k = 1; k <= NGAUSS; ++k) {
    const std::int32_t j = 2 * k - 1;
    const double s = pair(j);
    kronrod_terms(j, s);
  }

  // The weights sum to 2 on [-1, 1], so K/2 is the mean value of f.
  const double m = dbl(ext(K) * HALF);
  DEVINT = dbl(ext(KWEIGHT(CENTRE)) * abs(ext(fc) - m));
  for (std::int32_t j = 1; j <= NPAIR; ++j) {
    DEVINT = dbl(ext(DEVINT) +
                 ext(KWEIGHT(j)) * (abs(ext(FLEFT(j)) - m) + abs(ext(FRIGHT(j)) - m)));
  }

  INTEGRAL = dbl(ext(K) * h);
  ABSINT = dbl(ext(ABSINT) * habs);
  DEVINT = dbl(ext(DEVINT) * habs);
  ERREST = dbl(abs((ext(K) - G) * h));

  // Sharpen the raw difference; DEVINT > 0 here, so the base is positive.
  if (DEVINT != 0.0 && ERREST != 0.0) {
    const ext q = (ext(SHARPEN) * ERREST) / DEVINT;
    ERREST = dbl(ext(DEVINT) * min(ext(1.0), pow(q, ext(SHARPEXP))));
  }

  // Floor at the rounding level of ABSINT, unless ABSINT is so small that the
  // floor would underflow.
  const double t = dbl(ext(FLOORFAC) * RELPREC);
  if (ABSINT > ext(UNDERLIM) / t) ERREST = dbl(max(ext(t) * ABSINT, ext(ERREST)));
  return rule;
}

void QK21(INTEGRAND f, const double& LOWER, const double& UPPER, double& INTEGRAL, double& ERREST,
          double& ABSINT, double& DEVINT) {
  const Rule21 rule = qk21(f, LOWER, UPPER);
  INTEGRAL = rule.integral;
  ERREST = rule.error;
  ABSINT = rule.absint;
  DEVINT = rule.devint;
}

}  // namespace oscillg
