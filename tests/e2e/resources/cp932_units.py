# The unit tests of the double-byte paths (their names start with Cp932) on a code page
# 932 system: a Japanese user's prefix, where LoadStringA, CharPrevA, IsDBCSLeadByte and
# the Japanese dialog face are those of a Japanese Windows. Elsewhere they skip; here a
# skip is a failure.
import os
import re

import pwte2e

PROGRAMS = ("resources_tests.exe", "window_controls_tests.exe", "order_tests.exe")

with pwte2e.Test(lang="ja", desktop=False) as t:
    tests_dir = os.path.join(t.build, "tests")
    ran = 0
    for name in PROGRAMS:
        exe = os.path.join(tests_dir, name)
        if not os.path.exists(exe):
            raise pwte2e.Skip("%s is not built" % name)
        r = t.run(exe, "--gtest_filter=Cp932*", timeout=120, cwd=tests_dir)
        print(r.stdout)
        assert r.returncode == 0, (name, r.returncode, r.stdout[-2000:], r.stderr[-2000:])
        assert "[  SKIPPED ]" not in r.stdout, "%s: skipped on code page 932" % name
        passed = re.search(r"\[  PASSED  \] (\d+) test", r.stdout)
        assert passed and int(passed.group(1)) > 0, (name, r.stdout[-2000:])
        ran += int(passed.group(1))
    print("%d tests passed on code page 932" % ran)
