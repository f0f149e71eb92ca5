#!/usr/bin/env python3
"""Sums up the GoogleTest results one ctest run left as XML files.

ctest counts a shard process as passed when every test in it passed or
skipped, so a skip would pass unseen: this prints each skipped test with its
reason and a closing count. Run as root with --strict (as CI does), a skip
fails the run unless tests/skips-allowed.txt names the test: as root on a
clean machine every test of a rule can run, so a skip there means the rule
went unchecked.
"""
import argparse
import fnmatch
import pathlib
import sys
import xml.etree.ElementTree as ET


def allowed_patterns(path):
    patterns = []
    for line in path.read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            patterns.append(line)
    return patterns


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results", type=pathlib.Path)
    parser.add_argument("--allowed", type=pathlib.Path, required=True)
    parser.add_argument("--strict", action="store_true")
    args = parser.parse_args()

    passed, failed, skipped = 0, [], []
    files = sorted(args.results.rglob("*.xml"))
    for file in files:
        try:
            root = ET.parse(file).getroot()
        except ET.ParseError as error:
            failed.append((file.name, f"unreadable result file: {error}"))
            continue
        for case in root.iter("testcase"):
            name = f"{case.get('classname')}.{case.get('name')}"
            if case.find("failure") is not None or case.find("error") is not None:
                failed.append((name, ""))
            elif case.get("result") == "skipped" or case.find("skipped") is not None:
                node = case.find("skipped")
                reason = (node.text or node.get("message") or "") if node is not None else ""
                skipped.append((name, reason.strip().splitlines()[-1] if reason.strip() else ""))
            elif case.get("status") == "run":
                passed += 1

    if not files:
        print(f"no test results in {args.results}", file=sys.stderr)
        return 1

    patterns = allowed_patterns(args.allowed)
    unexpected = []
    for name, reason in sorted(skipped):
        allowed = any(fnmatch.fnmatchcase(name, p) for p in patterns)
        mark = "" if allowed else "  (not in skips-allowed.txt)"
        print(f"skipped: {name}: {reason}{mark}")
        if not allowed:
            unexpected.append(name)
    for name, reason in failed:
        print(f"failed: {name} {reason}".rstrip())

    print(f"{passed} passed, {len(failed)} failed, {len(skipped)} skipped")
    if failed:
        return 1
    if args.strict and unexpected:
        print(f"{len(unexpected)} test(s) skipped that must run as root on this machine", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
