// zerog: the two tables of zeros, checked against zeros computed
// independently, and its complaints on the console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/console.hpp"
#include "runtime/extended.hpp"
#include "special/zerog.hpp"

namespace oscillg {
namespace {

constexpr std::int32_t NENTRIES = 100;

// A number known to more than double precision: the double nearest it and
// the double nearest the rest, summed at extended precision.
struct Exact {
  double hi, lo;
  ext value() const { return ext(hi) + lo; }
};

// The first 45 positive zeros of J0, from mpmath 1.3.0:
//   mpmath.mp.dps = 40; z = mpmath.besseljzero(0, j), j = 1 ... 45; hi = float(z),
//   lo = float(z - hi).
// (j/20)^2 for these are the zeros of J0(20 sqrt(x)) below 50 (the 46th gives 51.6).
constexpr Exact J0_ZEROS[45] = {
    {2.404825557695773, -1.176691651530894e-16}, {5.520078110286311, 8.088597146146722e-17},
    {8.653727912911013, -2.92812607320779e-16}, {11.791534439014281, 2.812956912778735e-16},
    {14.930917708487787, -7.070514505983074e-16}, {18.071063967910924, -9.658048089426209e-16},
    {21.21163662987926, 4.947077428784068e-16}, {24.352471530749302, 9.169067133951066e-16},
    {27.493479132040253, 1.6191941793302084e-15}, {30.634606468431976, -5.390359852115135e-16},
    {33.77582021357357, 1.454224241250595e-15}, {36.917098353664045, -9.276489358569364e-16},
    {40.05842576462824, -2.6782651477149736e-16}, {43.19979171317673, 8.55713303876733e-16},
    {46.341188371661815, -9.07797413846536e-16}, {49.482609897397815, 2.382582551864974e-15},
    {52.624051841115, -1.7558469541662502e-15}, {55.76551075501998, -2.2474605782970157e-15},
    {58.90698392608094, 1.8824761533828545e-15}, {62.048469190227166, 3.5462261037501757e-15},
    {65.18996480020687, -5.461873855822896e-15}, {68.3314693298568, -3.3933989376620325e-15},
    {71.47298160359374, -4.706746819114939e-15}, {74.61450064370183, 6.888551420729803e-15},
    {77.75602563038805, 2.8877288913457725e-15}, {80.89755587113763, 1.2818595160472018e-15},
    {84.0390907769382, -5.246120359886215e-15}, {87.18062984364116, -2.988671082559626e-15},
    {90.32217263721049, -5.335106266169793e-15}, {93.46371878194478, -3.2760886018946086e-15},
    {96.60526795099626, 4.374792211855971e-15}, {99.7468198586806, 1.0538352759948803e-15},
    {102.8883742541948, -6.386566600790279e-15}, {106.02993091645162, -3.317345989748548e-15},
    {109.17148964980538, 3.156801612233754e-15}, {112.3130502804949, 3.608337008909888e-15},
    {115.45461265366694, -2.2956846125801694e-15}, {118.59617663087253, -2.7586630945145657e-15},
    {121.73774208795096, 1.1038676047146455e-16}, {124.87930891323295, -9.750739573078885e-16},
    {128.02087700600833, -9.785120193147456e-15}, {131.1624462752139, 5.077829812014025e-15},
    {134.30401663830546, 1.0654928600104833e-14}, {137.44558802028428, 1.4340052752352204e-15},
    {140.58716035285428, 1.307469979349162e-14},
};

constexpr Exact PI = {3.141592653589793, 1.2246467991473532e-16};

TEST(Zerog, EdgeEntriesAreTheTabulatedDoubles) {
  struct Case {
    std::int32_t N, L;
    double value;
  };
  const Case cases[] = {
      {1, 1, 0.0144579649073672}, {1, 12, 3.141592653589794}, {1, 50, 37.05019462168117},
      {1, 60, 49.41187414019792}, {1, 61, 0.0},               {1, 100, 0.0},
      {2, 1, 0.0},                {2, 2, 3.831705970207512},  {2, 100, 311.8018681873705},
  };
  for (const Case& c : cases) EXPECT_EQ(zerog(c.N, c.L), c.value) << "N=" << c.N << " L=" << c.L;
  // Entry 12 is not the double nearest pi, and entry 1 not the correctly
  // rounded zero: the table is used as it stands.
  EXPECT_NE(zerog(1, 12), std::numbers::pi);
  EXPECT_NE(zerog(1, 1), 0.014457964907366961);
}

TEST(Zerog, Table1IsStrictlyIncreasingThenZero) {
  for (std::int32_t L = 2; L <= 60; ++L) EXPECT_LT(zerog(1, L - 1), zerog(1, L)) << "L=" << L;
  EXPECT_GT(zerog(1, 1), 0.0);
  EXPECT_LT(zerog(1, 60), 50.0);
  for (std::int32_t L = 61; L <= NENTRIES; ++L) EXPECT_EQ(zerog(1, L), 0.0) << "L=" << L;
}

// Table 1 is the sorted union of k pi (k = 1 ... 15) and (j/20)^2 over the
// zeros j of J0: merge the independently computed zeros and compare entry by
// entry. This also pins which entries are the multiples of pi.
TEST(Zerog, Table1IsMergedZerosOfSinAndScaledJ0) {
  struct Zero {
    ext value;
    bool multiple_of_pi;
  };
  std::vector<Zero> zeros;
  for (std::int32_t k = 1; k <= 15; ++k) zeros.push_back({k * PI.value(), true});
  for (const Exact& z : J0_ZEROS) {
    const ext j = z.value();
    zeros.push_back({(j / 20) * (j / 20), false});
  }
  std::sort(zeros.begin(), zeros.end(),
            [](const Zero& a, const Zero& b) { return a.value < b.value; });
  ASSERT_EQ(zeros.size(), 60u);

  std::vector<std::int32_t> pi_entries;
  for (std::int32_t L = 1; L <= 60; ++L) {
    const Zero& z = zeros[static_cast<std::size_t>(L - 1)];
    // The literals agree with the exact zeros to within 1.1e-15 relative, a
    // few units in the last place, except entry 1, 0.0144579649073672, which
    // carries only 15 significant digits and is 1.7e-14 off.
    const ext tolerance = L == 1 ? 2e-14 : 2e-15;
    EXPECT_TRUE(abs((zerog(1, L) - z.value) / z.value) <= tolerance) << "L=" << L;
    if (z.multiple_of_pi) pi_entries.push_back(L);
  }
  const std::vector<std::int32_t> expected_pi_entries = {12, 18, 22, 26, 30, 33, 37, 40,
                                                         43, 45, 48, 51, 53, 56, 58};
  EXPECT_EQ(pi_entries, expected_pi_entries);
}

// Table 2: 0.0, then the zeros of J1, each within 3 units in the last place.
// The sample holds the entries furthest from the exact zeros (5, 33, 34, 50,
// 64, 67, each beyond 2 units) and both ends. Exact zeros from mpmath 1.3.0:
//   mpmath.mp.dps = 40; z = mpmath.besseljzero(1, L - 1), as hi and lo above.
TEST(Zerog, Table2IsZerosOfJ1) {
  struct Case {
    std::int32_t L;
    Exact zero;
  };
  const Case cases[] = {
      {2, {3.8317059702075125, -1.5269184090088067e-16}},
      {3, {7.015586669815619, -9.414165653410389e-17}},
      {5, {13.323691936314223, 2.600408064718813e-16}},
      {10, {29.046828534916855, -2.799892014010185e-16}},
      {20, {60.46945784534749, -2.384395520551382e-16}},
      {33, {101.31266182303872, 6.440841344215011e-15}},
      {34, {104.45436579128275, 5.954599019603359e-15}},
      {50, {154.72101451628595, 5.931633823215778e-15}},
      {64, {198.70384812977704, 8.985042696630159e-15}},
      {67, {208.12871154885005, 1.0096882591688676e-14}},
      {75, {233.26164690520062, -5.595125761636632e-15}},
      {99, {308.6602632927644, 6.668798491566344e-15}},
      {100, {311.8018681873705, -2.279376787818265e-14}},
  };
  for (const Case& c : cases) {
    const double entry = zerog(2, c.L);
    const double ulp = std::nextafter(entry, INFINITY) - entry;
    EXPECT_TRUE(abs(entry - c.zero.value()) <= 3 * ext(ulp)) << "L=" << c.L;
  }
  EXPECT_EQ(zerog(2, 1), 0.0);
  for (std::int32_t L = 2; L <= NENTRIES; ++L) EXPECT_LT(zerog(2, L - 1), zerog(2, L)) << "L=" << L;
}

// The complaints: one console record each ("  " then the text, so a blank
// and the text on a new line, left open), and the value 0.0.
class ZerogComplaint : public testing::Test {
 protected:
  void SetUp() override { close_console_line_unseen(); }

  // Ends an open console line without showing the line end.
  static void close_console_line_unseen() {
    testing::internal::CaptureStdout();
    console_close_line();
    testing::internal::GetCapturedStdout();
  }
  // What one call shows on the console; its value goes to `value`. The next
  // call starts with the line closed again.
  static std::string shown_by(std::int32_t N, std::int32_t L, double& value) {
    testing::internal::CaptureStdout();
    value = zerog(N, L);
    std::string shown = testing::internal::GetCapturedStdout();
    close_console_line_unseen();
    return shown;
  }
};

const std::string N_COMPLAINT = " N MOZE BITI SAMO 1 ILI 2";
const std::string L_COMPLAINT = " L MOZE BITI SAMO OD 1-100";

TEST_F(ZerogComplaint, BadNIsReportedAloneWhateverL) {
  for (std::int32_t N : {0, 3, -1})
    for (std::int32_t L : {1, 50, 0, 101}) {
      double value = -1.0;
      EXPECT_EQ(shown_by(N, L, value), N_COMPLAINT) << "N=" << N << " L=" << L;
      EXPECT_EQ(value, 0.0) << "N=" << N << " L=" << L;
    }
}

TEST_F(ZerogComplaint, BadLIsReportedForEitherTable) {
  for (std::int32_t N : {1, 2})
    for (std::int32_t L : {0, -5, 101}) {
      double value = -1.0;
      EXPECT_EQ(shown_by(N, L, value), L_COMPLAINT) << "N=" << N << " L=" << L;
      EXPECT_EQ(value, 0.0) << "N=" << N << " L=" << L;
    }
}

TEST_F(ZerogComplaint, GoodArgumentsWriteNothing) {
  for (std::int32_t N : {1, 2})
    for (std::int32_t L : {1, 100}) {
      double value;
      EXPECT_EQ(shown_by(N, L, value), "") << "N=" << N << " L=" << L;
    }
}

TEST_F(ZerogComplaint, SecondComplaintEndsTheFirstLineAndCloseEndsTheLast) {
  testing::internal::CaptureStdout();
  zerog(0, 1);
  zerog(1, 101);
  console_close_line();
  console_close_line();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), N_COMPLAINT + "\r\n" + L_COMPLAINT + "\r\n");
}

}  // namespace
}  // namespace oscillg
