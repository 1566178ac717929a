#!/usr/bin/env python3
"""Tests of tools/plot-convergence, run by CTest.

Usage: plot_convergence_test.py TOOL PROGRAM [--emulator=WORD ...] [unittest options]

TOOL is the path of tools/plot-convergence, PROGRAM that of the built oscillg.
A PROGRAM built for another machine runs through an emulator, whose command
words are given one --emulator=WORD each, in order (CMake passes its
CMAKE_CROSSCOMPILING_EMULATOR so).
The tests plot the report of a run of PROGRAM and the sample report
tests/data/sample-OSCILLg.OUT, read reports with the report's unusual number
renderings, and check that files which are not reports, a missing gnuplot and a
failing gnuplot end with a message, a non-zero status and no picture.

The plotting tests need gnuplot (Debian: gnuplot-nox; tools/install-deps
installs it). Where it is missing they are skipped, saying so, the others run,
and the script ends with exit status 77, which CTest reports as a skipped test.
In CI (environment CI=true) a missing gnuplot fails them instead, so that a CI
machine without it cannot pass by skipping the picture.
"""

import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None  # tools/plot-convergence, from the command line
PROGRAM = None  # the built oscillg, from the command line
EMULATOR = []  # the words that run PROGRAM where it is built for another machine
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
SAMPLE = os.path.join(DATA, "sample-OSCILLg.OUT")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

HEADER = (
    "1     L    L TH TERM OF SERIES      L TH PARTIAL SUM      EXTRAPOLATED RESULT   "
    "ABS.ERR.EST. NUMBER OF\r\n"
    "                                                             (FROM DQEXT)      "
    "(FROM DQEXT)  F-EVAL.\r\n"
    "\r\n"
    "\r\n"
)
# Rows of the worked example of the report format, as printed there.
ROW_3 = ("      3   .1234567890123457D-01   .4786300659179690D-01   .4786335123456789D-01"
         "   .180+309   315")
ROW_7 = ("      7  -.3051757812500000D-04   .4786335123456789D-01   .4786335123400000D-01"
         "   .244D-03  2709")


def report(*rows):
    return (HEADER + "".join(row + "\r\n" for row in rows)).encode("ascii")


SKIP_STATUS = 77  # the test's SKIP_RETURN_CODE in tests/CMakeLists.txt
GNUPLOT_MISSING = ("gnuplot is not installed (not found on PATH): this test draws pictures "
                   "and needs it; install it with tools/install-deps "
                   "(or apt-get install gnuplot-nox)")
skipped_for_gnuplot = []  # the tests skipped because gnuplot is missing


def in_ci():
    return os.environ.get("CI", "").lower() in ("true", "1")


def require_gnuplot(test):
    if shutil.which("gnuplot") is None:
        if in_ci():
            test.fail(GNUPLOT_MISSING + "; it is required in CI (CI=true)")
        skipped_for_gnuplot.append(test.id())
        test.skipTest(GNUPLOT_MISSING)


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="plot-convergence-test.")
        self.addCleanup(shutil.rmtree, self.scratch)

    def path(self, name):
        return os.path.join(self.scratch, name)

    def write(self, name, content):
        with open(self.path(name), "wb") as stream:
            stream.write(content)
        return self.path(name)

    def run_tool(self, *arguments, env=None):
        return subprocess.run([sys.executable, TOOL, *arguments], capture_output=True,
                              text=True, cwd=self.scratch, env=env)

    def parsed(self, content):
        """The tool's --data output for a report: the table {step: (|TERM|, |PSUM|,
        |SERLIM|, SERERR)} and the comment lines."""
        result = self.run_tool(self.write("OSCILLg.OUT", content), "--data")
        self.assertEqual(result.returncode, 0, result.stderr)
        table, comments = {}, []
        for line in result.stdout.splitlines():
            if line.startswith("#"):
                comments.append(line)
            else:
                step, *values = line.split()
                table[int(step)] = tuple(float(value) for value in values)
        return table, comments

    def assertIsPng(self, name):
        with open(self.path(name), "rb") as stream:
            self.assertEqual(stream.read(len(PNG_SIGNATURE)), PNG_SIGNATURE)

    def assertNoStrayFiles(self, *expected):
        self.assertEqual(sorted(os.listdir(self.scratch)), sorted(expected))


class PlotsAReport(ToolCase):
    def test_sample_report_gives_a_png_and_nothing_else(self):
        require_gnuplot(self)
        shutil.copy(SAMPLE, self.path("OSCILLg.OUT"))
        result = self.run_tool("-o", "picture.png")  # the current directory's report
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertIsPng("picture.png")
        self.assertNoStrayFiles("OSCILLg.OUT", "picture.png")

    def test_report_named_on_the_command_line_and_default_output(self):
        require_gnuplot(self)
        result = self.run_tool(SAMPLE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsPng("convergence.png")

    def test_existing_picture_is_replaced(self):
        require_gnuplot(self)
        self.write("picture.png", b"old picture")
        result = self.run_tool(SAMPLE, "-o", "picture.png")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIsPng("picture.png")


class ReadsTheReportsNumbers(ToolCase):
    def test_worked_example_rows(self):
        table, comments = self.parsed(report(ROW_3, ROW_7))
        self.assertEqual(sorted(table), [3, 7])
        term, psum, serlim, serr = table[3]
        self.assertEqual(term, 0.01234567890123457)
        self.assertEqual(psum, 0.0478630065917969)
        self.assertEqual(serlim, 0.04786335123456789)
        self.assertTrue(math.isnan(serr), "the overflow value .180+309 is not drawn")
        self.assertIn("# SERERR not drawn at step 3: the overflow value .180+309, "
                      "no estimate yet", comments)
        # A negative term is drawn by its magnitude; -.3051757812500000D-04 is
        # exactly -2**-15.
        self.assertEqual(table[7], (2.0 ** -15, 0.04786335123456789, 0.047863351234, 0.000244))

    def test_three_digit_exponents_and_zero(self):
        # Magnitudes beyond 1.0E99 and below 1.0E-99 carry three exponent
        # digits and no letter; zero has no place on a logarithmic axis.
        table, comments = self.parsed(report(
            "     12   .1000000000000000-299  -.1000000000000000+100   .0000000000000000D+00"
            "   .100-299******",
            "     13  -.1797693134862315+309   .9999999999999999D+99   .1000000000000000D-99"
            "   .999D+99999999"))
        self.assertEqual(table[12][:2], (1.0e-300, 1.0e99))
        self.assertTrue(math.isnan(table[12][2]))
        self.assertEqual(table[12][3], 1.0e-300)
        self.assertEqual(table[13], (1.797693134862315e308, 9.999999999999999e98,
                                     1.0e-100, 9.99e98))
        self.assertFalse([line for line in comments if "overflow" in line])

    def test_every_error_estimate_from_1e308_up_counts_as_overflow(self):
        # .150+309 is a finite double, but like OVERLIM (.180+309) it only
        # ever stands for "no estimate yet".
        table, comments = self.parsed(report(ROW_3, ROW_7.replace(".244D-03", ".150+309"),
                                             ROW_7.replace("     7", "     8")))
        self.assertTrue(math.isnan(table[7][3]))
        self.assertEqual(table[8][3], 0.000244)
        self.assertIn("# SERERR not drawn at steps 3, 7: the overflow value .180+309, "
                      "no estimate yet", comments)

    def test_sample_report_fields(self):
        with open(SAMPLE, "rb") as stream:
            table, comments = self.parsed(stream.read())
        # Step 9 has no row (the count of the table was left at 1 at step 8).
        self.assertEqual(sorted(table), [3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14])
        self.assertEqual(table[4][0], 0.003556697899999999)
        self.assertTrue(all(math.isnan(table[step][3]) for step in (3, 4, 5)))
        self.assertIn("# SERERR not drawn at steps 3-5: the overflow value .180+309, "
                      "no estimate yet", comments)
        self.assertEqual(table[14][3], 4.4e-13)


class RefusesWhatIsNotAReport(ToolCase):
    # name, file content (None: no file), a fragment the message must contain
    CASES = (
        ("missing file", None, "cannot read"),
        ("empty file", b"", "does not end with CR LF"),
        ("line ends LF only", report(ROW_3).replace(b"\r\n", b"\n"), "CR LF"),
        ("a lone CR inside a line", report(ROW_3.replace("315", "31\r"), ROW_7), "CR LF"),
        ("wrong first header line", report(ROW_3).replace(b"L TH TERM", b"L-TH TERM"),
         ":1: not an oscillg report: header line 1"),
        ("second header line missing", HEADER.split("\r\n", 1)[0].encode() + b"\r\n",
         ":2: not an oscillg report: header line 2"),
        ("header only", report(), "no rows"),
        ("short row", report(ROW_3[:-1]), ":5: malformed row: 95 characters"),
        ("trailing blank", report(ROW_3 + " "), ":5: malformed row: 97 characters"),
        ("E instead of D", report(ROW_7.replace(".244D-03", ".244E-03")), "(SERERR)"),
        ("digit before the point", report(ROW_7.replace("  -.3051757812500000D-04",
                                                        " -0.3051757812500000D-04")),
         "(TERM)"),
        ("too few digits", report(ROW_7.replace("   .4786335123400000D-01",
                                                "    .478633512340000D-01")), "(SERLIM)"),
        ("three-digit exponent below 100", report(ROW_7.replace(".244D-03", ".244-003")),
         "(SERERR)"),
        ("leading zero digit", report(ROW_7.replace(".244D-03", ".024D-02")), "(SERERR)"),
        ("signed zero", report(ROW_7.replace("  -.3051757812500000D-04",
                                             "  -.0000000000000000D+00")), "(TERM)"),
        ("step not a number", report(ROW_3.replace("     3", "******")), "(ISTEP)"),
        ("count not a number", report(ROW_3.replace("   315", "   31x")), "(NEVTOT)"),
        ("steps out of order", report(ROW_7, ROW_3),
         ":6: malformed row: step 3 does not follow step 7"),
        ("not ASCII", report(ROW_3) + "      8 \u00b5".encode("utf-8") + b"\r\n",
         "not printable ASCII"),
    )

    def test_refusals(self):
        for name, content, fragment in self.CASES:
            with self.subTest(name):
                for name in os.listdir(self.scratch):
                    os.unlink(self.path(name))
                if content is not None:
                    self.write("OSCILLg.OUT", content)
                result = self.run_tool("OSCILLg.OUT", "-o", "picture.png")
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertTrue(result.stderr.startswith("plot-convergence: "), result.stderr)
                self.assertIn(fragment, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertFalse(os.path.exists(self.path("picture.png")))


class GnuplotMissingOrFailing(ToolCase):
    def fake_gnuplot(self, script):
        """A directory holding only a stand-in gnuplot made of the given shell script."""
        directory = self.path("bin")
        os.mkdir(directory)
        with open(os.path.join(directory, "gnuplot"), "w") as stream:
            stream.write("#!/bin/sh\n" + script)
        os.chmod(os.path.join(directory, "gnuplot"), 0o755)
        return directory

    def run_with_path(self, path):
        return self.run_tool(SAMPLE, "-o", "picture.png", env=dict(os.environ, PATH=path))

    def test_missing_gnuplot_is_named(self):
        empty = self.path("empty")
        os.mkdir(empty)
        result = self.run_with_path(empty)
        self.assertEqual(result.returncode, 3)
        self.assertIn("gnuplot is not installed", result.stderr)
        self.assertIn("gnuplot-nox", result.stderr)
        self.assertNoStrayFiles("empty")

    # A stand-in that writes half a PNG to the file named by "set output" and
    # then fails or claims success: the old picture must stay as it was and no
    # temporary file may remain.
    # Stand-ins that write the start of a picture to the file named by "set
    # output" and then fail or claim success: the old picture must stay as it
    # was and no temporary file may remain.
    CASES = (
        ("gnuplot fails", "printf '\\211PNG' > \"$out\"; echo 'broken' >&2; exit 1\n",
         "gnuplot failed (exit status 1)"),
        ("gnuplot writes no PNG", "printf 'GIF89a' > \"$out\"; exit 0\n",
         "gnuplot wrote no PNG picture"),
    )

    def test_failure_leaves_the_old_picture(self):
        for name, action, fragment in self.CASES:
            with self.subTest(name):
                shutil.rmtree(self.scratch)
                os.mkdir(self.scratch)
                directory = self.fake_gnuplot(
                    "out=$(sed -n 's/^set output \"\\(.*\\)\"$/\\1/p')\n" + action)
                self.write("picture.png", b"old picture")
                result = self.run_with_path(directory + os.pathsep + os.environ["PATH"])
                self.assertEqual(result.returncode, 3, result.stderr)
                self.assertIn(fragment, result.stderr)
                with open(self.path("picture.png"), "rb") as stream:
                    self.assertEqual(stream.read(), b"old picture")
                self.assertNoStrayFiles("bin", "picture.png")

    def test_output_directory_missing(self):
        require_gnuplot(self)
        result = self.run_tool(SAMPLE, "-o", self.path("no-such-dir/picture.png"))
        self.assertEqual(result.returncode, 3)
        self.assertIn("no-such-dir", result.stderr)


def field_value(text):
    """A report field read another way than the tool does: the exponent letter
    D made E, and the letter put in where a three-digit exponent has none."""
    text = text.strip().replace("D", "E")
    if "E" not in text:
        text = text[:-4] + "E" + text[-4:]
    return float(text)


class PlotsTheProgramsOwnRun(ToolCase):
    def test_report_of_a_run(self):
        run = subprocess.run([*EMULATOR, PROGRAM], cwd=self.scratch, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(os.path.exists(self.path("OSCILLg.OUT")), "the run wrote no report")

        require_gnuplot(self)
        result = self.run_tool()  # the current directory's OSCILLg.OUT
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertIsPng("convergence.png")
        self.assertNoStrayFiles("OSCILLg.OUT", "convergence.png")

        # Every value the picture draws is the report's field: |TERM|, |PSUM|,
        # |SERLIM|, SERERR, each left out where zero or the overflow value.
        with open(self.path("OSCILLg.OUT"), "rb") as stream:
            content = stream.read()
        rows = content.decode("ascii").split("\r\n")[4:-1]
        table, _ = self.parsed(content)
        self.assertEqual(sorted(table), [int(row[1:7]) for row in rows])
        for row in rows:
            values = [abs(field_value(row[start:start + width]))
                      for start, width in ((7, 24), (31, 24), (55, 24), (79, 11))]
            expected = tuple(math.nan if value == 0.0 or value >= 1.0e308 else value
                             for value in values)
            drawn = table[int(row[1:7])]
            with self.subTest(row=row):
                self.assertEqual([math.isnan(v) for v in drawn],
                                 [math.isnan(v) for v in expected])
                self.assertEqual([v for v in drawn if not math.isnan(v)],
                                 [v for v in expected if not math.isnan(v)])


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: plot_convergence_test.py TOOL PROGRAM [--emulator=WORD ...] "
                 "[unittest options]")
    TOOL = os.path.abspath(sys.argv.pop(1))
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    while len(sys.argv) > 1 and sys.argv[1].startswith("--emulator="):
        EMULATOR.append(sys.argv.pop(1)[len("--emulator="):])
    outcome = unittest.main(verbosity=2, exit=False).result
    if not outcome.wasSuccessful():
        sys.exit(1)
    if skipped_for_gnuplot:
        print(f"SKIPPED: {len(skipped_for_gnuplot)} of {outcome.testsRun} tests, because "
              f"{GNUPLOT_MISSING}; the other tests passed", file=sys.stderr)
        sys.exit(SKIP_STATUS)
