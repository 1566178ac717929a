// program_rows, the program's computation in memory, against the golden
// report; and the Integrator form of SUMSERIES: its own state and its own
// integrator, so that it runs inside an integrand of the QAGS form.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "driver/oscillg.hpp"
#include "driver/report.hpp"
#include "quadrature/integrator.hpp"
#include "quadrature/qags.hpp"
#include "scratch.hpp"

namespace oscillg {
namespace {

using testing_support::read_file;

// The rows of the golden report: its lines after the four header lines,
// without their CR LF.
std::vector<std::string> golden_rows() {
  const std::string report = read_file(std::filesystem::path(OSCILLG_SOURCE_DIR) / "tests" /
                                       "data" / "OSCILLg.OUT.golden");
  std::vector<std::string> lines;
  std::istringstream stream(report);
  for (std::string line; std::getline(stream, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  if (lines.size() < 4) return {};
  return {lines.begin() + 4, lines.end()};
}

std::vector<std::string> printed(const std::vector<SeriesRow>& rows) {
  std::vector<std::string> lines;
  for (const SeriesRow& r : rows) {
    lines.emplace_back(report_row(r.ISTEP, r.TERM, r.PSUM, r.SERLIM, r.SERERR, r.NEVTOT).view());
  }
  return lines;
}

TEST(ProgramRows, PrintedAsTheReportPrintsThemAreTheGoldenRows) {
  const std::vector<std::string> expected = golden_rows();
  ASSERT_EQ(expected.size(), 40u) << "golden report missing or not 40 rows";
  EXPECT_EQ(printed(program_rows()), expected);
}

// The fixture of the nesting test: the QAGS form of the loop over the pieces
// [k - 1, k] of a constant integrand, whose first evaluation runs the whole
// program in memory.
std::vector<SeriesRow> outer_rows;
std::vector<SeriesRow> inner_rows;
bool run_inside = false;

double constant_running_the_program(const double&) {
  if (run_inside) {
    run_inside = false;
    inner_rows = program_rows();
  }
  return 0.5;
}
double unit_cut(const std::int32_t& ISTEP) { return ISTEP; }
void keep(const std::int32_t& ISTEP, const double& TERM, const double& PSUM, const double& SERLIM,
          const double& SERERR, const std::int32_t& NEVTOT) {
  outer_rows.push_back({ISTEP, TERM, PSUM, SERLIM, SERERR, NEVTOT});
}

TEST(ProgramRows, RunInsideAnIntegrandOfTheQagsLoopBothGiveTheirOwnRows) {
  // program_rows uses neither QAGS (busy here: it would throw IntegratorBusy)
  // nor the QAGS form's fixed state (the outer loop's partial sums would change).
  SeriesConstants K = OSCILLG_SERIES;
  K.MAXSTEP = 4;
  outer_rows.clear();
  run_inside = false;
  SUMSERIES(constant_running_the_program, unit_cut, K, keep);
  const std::vector<SeriesRow> alone = outer_rows;
  ASSERT_FALSE(alone.empty());
  EXPECT_EQ(alone.front().PSUM, 1.5);

  outer_rows.clear();
  run_inside = true;
  SUMSERIES(constant_running_the_program, unit_cut, K, keep);
  EXPECT_FALSE(run_inside) << "the integrand never ran the program";
  EXPECT_EQ(outer_rows, alone);
  EXPECT_EQ(printed(inner_rows), golden_rows());
}

// The Integrator form integrates with the Integrator it is given: from inside
// that Integrator's own integration it is refused.
TEST(SeriesLoopWithIntegrator, UsesTheIntegratorItIsGiven) {
  Integrator integrator;
  std::vector<SeriesRow> rows;
  const RowReceiver receiver{&rows, [](void* to, const SeriesRow& row) {
                               static_cast<std::vector<SeriesRow>*>(to)->push_back(row);
                             }};
  bool refused = false;
  const auto reenter = [&](double x) {
    try {
      SUMSERIES(integrator, [](double) { return 1.0; }, unit_cut, OSCILLG_SERIES, receiver);
    } catch (const IntegratorBusy&) {
      refused = true;
    }
    return x;
  };
  const Result r = integrator.integrate(reenter, 0.0, 1.0);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(rows.empty());
  const Result alone = Integrator().integrate([](double x) { return x; }, 0.0, 1.0);
  EXPECT_EQ(r.value, alone.value);
  EXPECT_EQ(r.error, alone.error);
  EXPECT_EQ(r.evaluations, alone.evaluations);
}

}  // namespace
}  // namespace oscillg
