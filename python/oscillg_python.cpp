// The Python module oscillg: the library's Integrator, its epsilon algorithm,
// JBESS and the program's computation, for Python callers (pybind11).
//
//   import oscillg
//   r = oscillg.Integrator().integrate(lambda x: 1.0 / (1.0 + x * x), 0.0, 1.0)
//   r.value, r.error, r.evaluations, r.code, r.message
//
// Integrands. A scalar integrand is called once per abscissa with a float and
// returns something float() accepts; a vectorized one (vectorized=True) is
// called once per rule application with the rule's 21 abscissae as a fresh
// NumPy float64 array, in the order in which a scalar one is called, and
// returns 21 values (an array or any sequence that NumPy turns into 21
// float64 values). Both reach the Integrator as the doubles they return, so a
// vectorized integrand that computes each value as the scalar one does gives
// the same result, bit for bit; and a Python integrand that computes what a
// C++ one computes (the same double operations in the same order) gives the
// C++ result.
//
// Exceptions. A Python exception raised by the integrand leaves the
// Integrator (which resets itself, as for any exception of its integrand) and
// reaches the caller as itself, the same object. IntegratorBusy and
// RuntimeCheckFailed become the module's exceptions of those names,
// subclasses of RuntimeError; std::invalid_argument (a bad limit) and
// std::length_error (a full epsilon table) become ValueError.
//
// The GIL is held throughout: every integrand call is a Python call.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "driver/oscillg.hpp"
#include "driver/report.hpp"
#include "extrapolation/epsilon.hpp"
#include "quadrature/integrand.hpp"
#include "quadrature/integrator.hpp"
#include "runtime/fatal.hpp"
#include "special/jbess.hpp"

#ifndef OSCILLG_VERSION
#error "the build defines OSCILLG_VERSION, the project's version"
#endif

namespace py = pybind11;

namespace {

// The classes the module creates in Python at import: Code (an IntEnum) and
// Row (a namedtuple). Held for the life of the process.
PyObject* code_class = nullptr;
PyObject* row_class = nullptr;

// float(value), as the integrand's value: a float as it is, anything else
// through its __float__ (or __index__); TypeError otherwise.
double as_double(PyObject* value) {
  if (PyFloat_CheckExact(value)) return PyFloat_AS_DOUBLE(value);
  const double converted = PyFloat_AsDouble(value);
  if (converted == -1.0 && PyErr_Occurred()) throw py::error_already_set();
  return converted;
}

// f(argument) for a new reference `argument`; an exception of f is thrown
// as error_already_set, which holds the exception object itself.
py::object call(PyObject* f, py::object argument) {
  PyObject* const value = PyObject_CallOneArg(f, argument.ptr());
  if (value == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(value);
}

// A Python callable as a scalar integrand.
class ScalarIntegrand {
 public:
  explicit ScalarIntegrand(PyObject* f) : f_(f) {}
  double operator()(double x) const {
    PyObject* const argument = PyFloat_FromDouble(x);
    if (argument == nullptr) throw py::error_already_set();
    return as_double(call(f_, py::reinterpret_steal<py::object>(argument)).ptr());
  }

 private:
  PyObject* f_;
};

// A Python callable as a batch integrand: one call per rule application.
class VectorizedIntegrand {
 public:
  explicit VectorizedIntegrand(PyObject* f) : f_(f) {}
  void operator()(const double* x, double* fx, std::int32_t n) const {
    using Values = py::array_t<double, py::array::c_style | py::array::forcecast>;
    const py::object returned = call(f_, py::array_t<double>(n, x));
    const Values values = Values::ensure(returned);
    if (!values) {
      throw py::type_error(std::string("oscillg: a vectorized integrand must return ") +
                           std::to_string(n) + " numbers (an array or a sequence), not " +
                           Py_TYPE(returned.ptr())->tp_name);
    }
    if (values.ndim() != 1 || values.shape(0) != n) {
      throw py::value_error("oscillg: a vectorized integrand must return " + std::to_string(n) +
                            " values, one per abscissa, not values of shape " +
                            std::string(py::str(values.attr("shape"))));
    }
    std::memcpy(fx, values.data(), static_cast<std::size_t>(n) * sizeof(double));
  }

 private:
  PyObject* f_;
};

oscillg::Result integrate(oscillg::Integrator& integrator, const py::object& f, double lower,
                          double upper, double abs_tol, double rel_tol, bool vectorized) {
  if (PyCallable_Check(f.ptr()) == 0) {
    throw py::type_error(std::string("oscillg: the integrand must be callable, not ") +
                         Py_TYPE(f.ptr())->tp_name);
  }
  const oscillg::Tolerance tolerance{abs_tol, rel_tol};
  if (vectorized) {
    VectorizedIntegrand g(f.ptr());
    return integrator.integrate(oscillg::batch(g), lower, upper, tolerance);
  }
  return integrator.integrate(ScalarIntegrand(f.ptr()), lower, upper, tolerance);
}

// Integrator(limit): a limit outside 2 ... MAX_LIMIT is a ValueError, from
// the constructor's std::invalid_argument when it fits in 32 bits.
std::unique_ptr<oscillg::Integrator> make_integrator(const py::int_& limit) {
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(limit.ptr(), &overflow);
  if (value == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || value < INT32_MIN || value > INT32_MAX) {
    throw py::value_error("oscillg.Integrator: the limit of subintervals must lie in 2 ... " +
                          std::to_string(oscillg::Integrator::MAX_LIMIT) + ", not " +
                          std::string(py::str(py::handle(limit))));
  }
  return std::make_unique<oscillg::Integrator>(static_cast<std::int32_t>(value));
}

py::object code_of(oscillg::Code code) {
  return py::reinterpret_borrow<py::object>(code_class)(static_cast<int>(code));
}

std::string result_repr(const oscillg::Result& r) {
  return "Result(value=" + std::string(py::repr(py::float_(r.value))) +
         ", error=" + std::string(py::repr(py::float_(r.error))) +
         ", evaluations=" + std::to_string(r.evaluations) +
         ", code=Code." + std::string(py::str(code_of(r.code).attr("name"))) + ")";
}

// The program's series loop applies the epsilon algorithm so: an element is
// added and extrapolated when the table already holds two or more, and only
// stored otherwise (the first two, and the one after DQEXT has lowered the
// count to one).
py::list extrapolate(const py::iterable& sequence) {
  oscillg::EpsilonAlgorithm epsilon;
  py::list extrapolations;
  for (const py::handle element : sequence) {
    const double value = as_double(element.ptr());
    if (epsilon.count() < 2) {
      epsilon.append(value);
      extrapolations.append(py::none());
    } else {
      const oscillg::Extrapolation e = epsilon.add(value);
      extrapolations.append(py::make_tuple(e.value, e.error));
    }
  }
  return extrapolations;
}

py::tuple jbess(double x, std::int32_t n, double acc) {
  double JVAL = 0.0;
  std::int32_t JERR = 0;
  oscillg::JBESS(x, n, JVAL, acc, JERR);
  return py::make_tuple(JVAL, JERR);
}

py::list program_rows() {
  py::list rows;
  const py::object Row = py::reinterpret_borrow<py::object>(row_class);
  for (const oscillg::SeriesRow& r : oscillg::program_rows()) {
    rows.append(Row(r.ISTEP, r.TERM, r.PSUM, r.SERLIM, r.SERERR, r.NEVTOT));
  }
  return rows;
}

std::string report_row(std::int32_t step, double term, double partial_sum, double limit,
                       double error, std::int32_t evaluations) {
  return std::string(
      oscillg::report_row(step, term, partial_sum, limit, error, evaluations).view());
}

constexpr char kModuleDoc[] =
    R"(Adaptive Gauss-Kronrod integration with epsilon-algorithm extrapolation, the
epsilon algorithm itself, Bessel functions J_n, and the oscillg program's
own computation, from the C++ library of the same name.

    import oscillg
    r = oscillg.integrate(lambda x: 1.0 / (1.0 + x * x), 0.0, 1.0)
    print(r.value, r.error, r.evaluations, r.code, r.message)

Results are the C++ library's, bit for bit: an integrand that computes what
a C++ one computes gets the same value, error estimate, count and code.)";

constexpr char kIntegratorDoc[] =
    R"(Integrator(limit=500): globally adaptive integration over a finite interval
with the 21-point Gauss-Kronrod rule and extrapolation by the epsilon
algorithm (QAGS), owning the lists for `limit` subintervals (2 ... 51130563;
anything else raises ValueError).

An Integrator carries one thing from one call to the next: the last three
extrapolated results of its epsilon table (zero when fresh), so a call that
extrapolates can depend on the calls the same Integrator made before;
reset() clears them, and an exception raised by the integrand does too. One
integration at a time: a call while one is under way (from the integrand, or
from another thread) raises IntegratorBusy and leaves the running one alone.
An integrand may integrate with another Integrator (nested integrals).)";

constexpr char kIntegrateDoc[] =
    R"(Integrates f over [lower, upper] (lower > upper gives the oriented
integral), aiming at |value - integral| <= max(abs_tol, rel_tol *
|integral|); a tolerance of 0 or less asks nothing of that kind. Both
negative, either NaN, or a limit that is infinite or NaN: code InputError,
nothing computed.

f is called with a float and returns a number (never at lower or upper
themselves); with vectorized=True it is called once per rule application
with the 21 abscissae as a NumPy float64 array and returns 21 values (an
array or a sequence), which gives the same result, bit for bit, as the
scalar form computing the same values. An exception raised by f propagates
as itself, and the Integrator is reset.)";

constexpr char kModuleIntegrateDoc[] =
    R"(The same as Integrator(limit).integrate(f, lower, upper, abs_tol, rel_tol,
vectorized) on a fresh Integrator.)";

constexpr char kResultDoc[] =
    R"(The result of an integration: value, its estimated absolute error, the
number of integrand evaluations (21 + 42 k; 0 on InputError), the Code and
its message. With every code but InputError, value and error are what the
integration ended with: look at the code before trusting them.)";

constexpr char kExtrapolateDoc[] =
    R"(The epsilon algorithm over a sequence of numbers (partial sums), applied as
the oscillg program applies it to its series: an element is added and
extrapolated when the table already holds two elements or more, and only
stored otherwise (the first two, and the one after the algorithm has
shortened its table to a single element). Returns a list with one entry per
element: None for an element only stored, else the (value, error) pair of
the extrapolated limit and its error estimate after that element. The error
estimate is the overflow value (about 1.8e308) during the first three
extrapolations unless they converge. Any iterable of numbers of any length
is taken (the table holds 50 elements and drops its oldest when full),
except that after a convergence at 50 elements the next one raises
ValueError.)";

constexpr char kJbessDoc[] =
    R"(Returns (J_n(x), code): the Bessel function of the first kind of integer
order n >= 0, for x > 0, by normalised backward recurrence repeated until
two passes agree to the relative accuracy acc (JBESS). Codes: 0 two passes
agreed; 1 n < 0; 2 x <= 0 or NaN; 3 the order limit was reached without
agreement (the usual code for acc = 1e-28; the value is the last pass's, 0.0
if none was made); 4 n too large for this x; 5 a pass left the double range.
The value is 0.0 unless the code says otherwise.)";

constexpr char kProgramRowsDoc[] =
    R"(The oscillg program's computation in memory, with an Integrator of its own:
the rows of its report OSCILLg.OUT, the same values bit for bit, as Row
namedtuples (step, term, partial_sum, limit, error, evaluations): the step
number, the piece's integral, the partial sum, the extrapolated limit, its
error estimate and the running evaluation count. Writes no file.)";

constexpr char kReportRowDoc[] =
    R"(One row as the program's report prints it: its 96 characters, without the
line end; report_row(*row) for a Row of program_rows().)";

}  // namespace

PYBIND11_MODULE(oscillg, m) {
  m.doc() = kModuleDoc;
  m.attr("__version__") = OSCILLG_VERSION;

  py::list codes;
  const std::pair<const char*, oscillg::Code> members[] = {
      {"Met", oscillg::Code::Met},           {"ListFull", oscillg::Code::ListFull},
      {"RoundOff", oscillg::Code::RoundOff}, {"TooSmall", oscillg::Code::TooSmall},
      {"NoGain", oscillg::Code::NoGain},     {"Divergent", oscillg::Code::Divergent},
      {"InputError", oscillg::Code::InputError}, {"NonFinite", oscillg::Code::NonFinite}};
  for (const auto& [name, code] : members) {
    codes.append(py::make_tuple(name, static_cast<int>(code)));
  }
  py::object Code =
      py::module_::import("enum").attr("IntEnum")("Code", codes, py::arg("module") = "oscillg");
  Code.attr("__doc__") = "Why an integration ended (the classic ICODE, 0 ... 7).";
  m.attr("Code") = Code;
  code_class = Code.release().ptr();

  py::object Row = py::module_::import("collections")
                       .attr("namedtuple")("Row",
                                           py::make_tuple("step", "term", "partial_sum", "limit",
                                                          "error", "evaluations"),
                                           py::arg("module") = "oscillg");
  Row.attr("__doc__") = "One row of the program's report (see program_rows).";
  m.attr("Row") = Row;
  row_class = Row.release().ptr();

  py::register_exception<oscillg::IntegratorBusy>(m, "IntegratorBusy", PyExc_RuntimeError);
  py::register_exception<oscillg::RuntimeCheckFailed>(m, "RuntimeCheckFailed", PyExc_RuntimeError);

  py::class_<oscillg::Result>(m, "Result", kResultDoc)
      .def_readonly("value", &oscillg::Result::value, "the approximation of the integral")
      .def_readonly("error", &oscillg::Result::error, "its estimated absolute error")
      .def_readonly("evaluations", &oscillg::Result::evaluations, "integrand evaluations made")
      .def_property_readonly(
          "code", [](const oscillg::Result& r) { return code_of(r.code); },
          "why the integration ended, a Code")
      .def_property_readonly(
          "message", [](const oscillg::Result& r) { return oscillg::to_string(r.code); },
          "a short description of the code")
      .def("__repr__", &result_repr);

  py::class_<oscillg::Integrator>(m, "Integrator", kIntegratorDoc)
      .def(py::init(&make_integrator), py::arg("limit") = oscillg::Integrator::DEFAULT_LIMIT)
      .def_property_readonly("limit", &oscillg::Integrator::limit,
                             "the number of subintervals the lists hold")
      .def("integrate", &integrate, py::arg("f"), py::arg("lower"), py::arg("upper"),
           py::arg("abs_tol") = 0.0, py::arg("rel_tol") = 1.0E-10, py::arg("vectorized") = false,
           kIntegrateDoc)
      .def("reset", &oscillg::Integrator::reset,
           "Back to the state of a fresh Integrator: the carried extrapolated results are "
           "cleared.");

  m.def(
      "integrate",
      [](const py::object& f, double lower, double upper, double abs_tol, double rel_tol,
         bool vectorized, const py::int_& limit) {
        const std::unique_ptr<oscillg::Integrator> fresh = make_integrator(limit);
        return integrate(*fresh, f, lower, upper, abs_tol, rel_tol, vectorized);
      },
      py::arg("f"), py::arg("lower"), py::arg("upper"), py::arg("abs_tol") = 0.0,
      py::arg("rel_tol") = 1.0E-10, py::arg("vectorized") = false,
      py::arg("limit") = oscillg::Integrator::DEFAULT_LIMIT, kModuleIntegrateDoc);
  m.def("extrapolate", &extrapolate, py::arg("sequence"), kExtrapolateDoc);
  m.def("jbess", &jbess, py::arg("x"), py::arg("n"), py::arg("acc") = 1.0E-28, kJbessDoc);
  m.def("program_rows", &program_rows, kProgramRowsDoc);
  m.def("report_row", &report_row, py::arg("step"), py::arg("term"), py::arg("partial_sum"),
        py::arg("limit"), py::arg("error"), py::arg("evaluations"), kReportRowDoc);
}
