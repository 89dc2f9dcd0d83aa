#!/usr/bin/env python3
"""Checks that every test of a build directory has a time limit of its own (ctest's TIMEOUT property), so that a
test that hangs fails by its name in any ctest run instead of running on until the whole run is stopped.

Usage: check_time_limits.py CTEST BUILD_DIR
"""

import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True)
    tests = json.loads(listing.stdout).get("tests", [])
    unlimited = []
    for test in tests:
        limits = [p.get("value") for p in test.get("properties", []) if p.get("name") == "TIMEOUT"]
        if not limits or not isinstance(limits[0], (int, float)) or limits[0] <= 0:
            unlimited.append(test["name"])
    if not tests:
        print("No tests are registered in " + build)
        return 1
    for name in unlimited:
        print("No time limit: " + name)
    print("%d of %d tests have a time limit" % (len(tests) - len(unlimited), len(tests)))
    return 1 if unlimited else 0


if __name__ == "__main__":
    sys.exit(main())
