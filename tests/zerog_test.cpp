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
#include "special/zerog.hpp"

namespace oscillg {
namespace {

constexpr std::int32_t NENTRIES = 100;

// The first 45 positive zeros of J0, from mpmath 1.3.0:
//   mpmath.mp.dps = 40; mpmath.nstr(mpmath.besseljzero(0, j), 22), j = 1 ... 45.
// (j/20)^2 for these are the zeros of J0(20 sqrt(x)) below 50 (the 46th gives 51.6).
constexpr long double J0_ZEROS[45] = {
    2.404825557695772768622L, 5.520078110286310649597L, 8.653727912911012216954L,
    11.79153443901428161374L, 14.93091770848778594776L, 18.07106396791092254315L,
    21.21163662987925895908L, 24.35247153074930273706L, 27.49347913204025479588L,
    30.63460646843197511755L, 33.77582021357356868424L, 36.91709835366404397977L,
    40.0584257646282392948L,  43.19979171317673035752L, 46.34118837166181401869L,
    49.4826098973978171736L,  52.62405184111499602925L, 55.76551075501997931168L,
    58.90698392608094213283L, 62.04846919022716988285L, 65.18996480020686044064L,
    68.33146932985679827099L, 71.47298160359373282506L, 74.61450064370183788382L,
    77.75602563038805503774L, 80.89755587113762786377L, 84.03909077693819015788L,
    87.18062984364115365126L, 90.32217263721048005572L, 93.46371878194477417119L,
    96.60526795099626877812L, 99.74681985868059647028L, 102.8883742541947945964L,
    106.0299309164516155102L, 109.1714896498053835521L, 112.3130502804949096275L,
    115.4546126536669396281L, 118.5961766308725317156L, 121.7377420879509629652L,
    124.8793089132329460453L, 128.0208770060083240798L, 131.1624462752139146079L,
    134.3040166383054660994L, 137.4455880202842777878L, 140.5871603528542965485L,
};

constexpr long double PI = 3.141592653589793238462643383279502884L;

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
    long double value;
    bool multiple_of_pi;
  };
  std::vector<Zero> zeros;
  for (int k = 1; k <= 15; ++k) zeros.push_back({k * PI, true});
  for (long double j : J0_ZEROS) zeros.push_back({(j / 20) * (j / 20), false});
  std::sort(zeros.begin(), zeros.end(),
            [](const Zero& a, const Zero& b) { return a.value < b.value; });
  ASSERT_EQ(zeros.size(), 60u);

  std::vector<std::int32_t> pi_entries;
  for (std::int32_t L = 1; L <= 60; ++L) {
    const Zero& z = zeros[static_cast<std::size_t>(L - 1)];
    // The literals agree with the exact zeros to within 1.1e-15 relative, a
    // few units in the last place, except entry 1, 0.0144579649073672, which
    // carries only 15 significant digits and is 1.7e-14 off.
    const long double tolerance = L == 1 ? 2e-14L : 2e-15L;
    EXPECT_LE(std::fabs((zerog(1, L) - z.value) / z.value), tolerance) << "L=" << L;
    if (z.multiple_of_pi) pi_entries.push_back(L);
  }
  const std::vector<std::int32_t> expected_pi_entries = {12, 18, 22, 26, 30, 33, 37, 40,
                                                         43, 45, 48, 51, 53, 56, 58};
  EXPECT_EQ(pi_entries, expected_pi_entries);
}

// Table 2: 0.0, then the zeros of J1, each within 3 units in the last place.
// The sample holds the entries furthest from the exact zeros (5, 33, 34, 50,
// 64, 67, each beyond 2 units) and both ends. Exact zeros from mpmath 1.3.0:
//   mpmath.mp.dps = 40; mpmath.nstr(mpmath.besseljzero(1, L - 1), 25).
TEST(Zerog, Table2IsZerosOfJ1) {
  struct Case {
    std::int32_t L;
    long double zero;
  };
  const Case cases[] = {
      {2, 3.831705970207512315614436L},  {3, 7.01558666981561875353705L},
      {5, 13.32369193631422303239368L},  {10, 29.04682853491685506664782L},
      {20, 60.46945784534749155939875L}, {33, 101.3126618230387301371411L},
      {34, 104.4543657912827600713634L}, {50, 154.7210145162859535247666L},
      {64, 198.7038481297770521261181L}, {67, 208.1287115488500590814872L},
      {75, 233.2616469052006153543463L}, {99, 308.6602632927644047708068L},
      {100, 311.8018681873704508125112L},
  };
  for (const Case& c : cases) {
    const double entry = zerog(2, c.L);
    const double ulp = std::nextafter(entry, INFINITY) - entry;
    EXPECT_LE(std::fabs(entry - c.zero), 3 * static_cast<long double>(ulp)) << "L=" << c.L;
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
