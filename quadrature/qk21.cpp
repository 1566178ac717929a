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
// Integrand calls: exactly 21 per call, centre first (passed a reference to
// the working value c itself), then the Gauss pairs, then the Kronrod pairs,
// outermost first, c - d before c + d (each passed a temporary holding the
// abscissa rounded to double). Values are used as returned and each is
// evaluated once: the twenty off-centre values are held in FLEFT and FRIGHT
// until the mean m is known.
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
#include "quadrature/qmaco.hpp"
#include "runtime/extended.hpp"
#include "runtime/fixed_array.hpp"

namespace oscillg {

namespace {
constexpr std::int32_t NPAIR = 10;   // pairs of off-centre points
constexpr std::int32_t NGAUSS = 5;   // Gauss pairs, at KNODE(2k)
constexpr std::int32_t CENTRE = 11;  // index of the centre in KNODE and KWEIGHT
constexpr double HALF = 0.5;
constexpr double SHARPEN = 200.0;    // scale of (K - G) h against DEVINT
constexpr double SHARPEXP = 1.5;     // exponent of the sharpening
constexpr double FLOORFAC = 50.0;    // floor of ERREST: FLOORFAC RELPREC ABSINT
}  // namespace

void QK21(INTEGRAND f, const double& LOWER, const double& UPPER, double& INTEGRAL, double& ERREST,
          double& ABSINT, double& DEVINT) {
  double RELPREC;
  double UNDERLIM;
  double OVERLIM;
  QMACO(RELPREC, UNDERLIM, OVERLIM);

  const double c = dbl((ext(LOWER) + UPPER) * HALF);
  const double h = dbl((ext(UPPER) - LOWER) * HALF);
  const double habs = dbl(abs(ext(h)));

  FixedArray<double, NPAIR> FLEFT;   // the left value of j: f(c - d), d = h KNODE(j)
  FixedArray<double, NPAIR> FRIGHT;  // the right value of j: f(c + d)
  double G = 0.0;

  const double fc = f(c);
  double K = dbl(ext(KWEIGHT(CENTRE)) * fc);
  ABSINT = dbl(abs(ext(K)));

  // One pair of points +-KNODE(j): pair() makes both calls and returns the
  // rounded sum s; kronrod_terms() adds the pair's terms to K and ABSINT. The
  // Gauss loop adds its term to G between the two.
  auto pair = [&](std::int32_t j) -> double {
    const double d = dbl(ext(h) * KNODE(j));
    double x = dbl(ext(c) - d);
    const double u = f(x);
    x = dbl(ext(c) + d);
    const double v = f(x);
    FLEFT(j) = u;
    FRIGHT(j) = v;
    return dbl(ext(u) + v);
  };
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
}

}  // namespace oscillg
