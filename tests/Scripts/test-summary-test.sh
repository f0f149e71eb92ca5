#!/usr/bin/env bash
# The test summary counts what ctest hides inside a passing shard (skips) and,
# when strict, fails on a skip the allowed list does not name.
set -uo pipefail
summary="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/results/Nested"

cat > "$dir/results/Core-shard0.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="3" failures="0" disabled="0" errors="0" time="0" name="AllTests">
  <testsuite name="Guard" tests="3" failures="0" disabled="0" skipped="2" errors="0" time="0">
    <testcase name="Refuses" status="run" result="completed" time="0" classname="Guard"/>
    <testcase name="ImmutableItem" status="run" result="skipped" time="0" classname="Guard">
      <skipped message="x.cpp:1&#x0A;no immutable flag"><![CDATA[x.cpp:1
no immutable flag]]></skipped>
    </testcase>
    <testcase name="PageCache" status="run" result="skipped" time="0" classname="Hash">
      <skipped message="x.cpp:2&#x0A;keeps pages"><![CDATA[x.cpp:2
keeps pages]]></skipped>
    </testcase>
  </testsuite>
</testsuites>
XML
cat > "$dir/results/Nested/App.Param.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites><testsuite name="Nested/App"><testcase name="Param/0" status="run" result="completed" classname="Nested/App"/></testsuite></testsuites>
XML
printf '# comment\nHash.PageCache\n' > "$dir/allowed"

failures=0
check() { # name, expected exit, expected line, arguments...
    local name="$1" want_rc="$2" want_line="$3"; shift 3
    local out rc
    out=$(python3 "$summary" "$@" 2>&1); rc=$?
    if [ "$rc" -ne "$want_rc" ] || ! grep -qxF -- "$want_line" <<<"$out"; then
        echo "FAILED: $name (exit $rc, wanted $want_rc and the line '$want_line')"; echo "$out"
        failures=$((failures + 1))
    fi
}

check "counts skips that ctest shows as passed" 0 "2 passed, 0 failed, 2 skipped" "$dir/results" --allowed "$dir/allowed"
check "names each skip with its reason" 0 "skipped: Guard.ImmutableItem: no immutable flag  (not in skips-allowed.txt)" "$dir/results" --allowed "$dir/allowed"
check "strict fails on a skip the list does not allow" 1 "1 test(s) skipped that must run as root on this machine" "$dir/results" --allowed "$dir/allowed" --strict
printf 'Hash.PageCache\nGuard.Immutable*\n' > "$dir/allowed"
check "strict passes when every skip is allowed" 0 "2 passed, 0 failed, 2 skipped" "$dir/results" --allowed "$dir/allowed" --strict
sed -i 's|<testcase name="Refuses" status="run" result="completed" time="0" classname="Guard"/>|<testcase name="Refuses" status="run" classname="Guard"><failure message="m"/></testcase>|' "$dir/results/Core-shard0.xml"
check "a failure fails the summary" 1 "1 passed, 1 failed, 2 skipped" "$dir/results" --allowed "$dir/allowed"
check "no results at all is a failure, not a pass" 1 "no test results in $dir/none" "$dir/none" --allowed "$dir/allowed"

# The project's own list: a row that needs nothing a machine may lack is
# never allowed to skip, though rows of the same test beside it are.
project_list="$(dirname "$summary")/../tests/skips-allowed.txt"
mkdir -p "$dir/own"
cat > "$dir/own/Core.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites><testsuite name="Rules/ProtectedTemporaryFolder">
  <testcase name="RefusesToBuildAndSaysWhereAndWhy/sharedMemoryUnderDev" status="run" result="skipped" classname="Rules/ProtectedTemporaryFolder"><skipped message="no folder"/></testcase>
  <testcase name="RefusesToBuildAndSaysWhereAndWhy/linkIntoAProtectedPlace" status="run" result="skipped" classname="Rules/ProtectedTemporaryFolder"><skipped message="no folder"/></testcase>
</testsuite></testsuites>
XML
check "the own list allows the rows that need /dev/shm" 0 "0 passed, 0 failed, 2 skipped" "$dir/own" --allowed "$project_list" --strict
cat > "$dir/own/More.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuites><testsuite name="Rules/ProtectedTemporaryFolder">
  <testcase name="RefusesToBuildAndSaysWhereAndWhy/insideAProtectedPackage" status="run" result="skipped" classname="Rules/ProtectedTemporaryFolder"><skipped message="no folder"/></testcase>
  <testcase name="LastUsedIsTheAccessTimeOfTheMainExecutable" status="run" result="skipped" classname="UnusedAppsTree"><skipped message="noatime"/></testcase>
</testsuite></testsuites>
XML
check "the own list allows no skip of a row that needs nothing" 1 "2 test(s) skipped that must run as root on this machine" "$dir/own" --allowed "$project_list" --strict

[ "$failures" -eq 0 ] && echo "test summary: all cases hold"
exit $(( failures > 0 ))
