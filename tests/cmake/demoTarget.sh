#!/bin/sh
# demoTarget.sh NINJA BUILD: the target velk_demo, which ./velk demo builds,
# makes the host, both plug-ins and the demo's tools, and no test or benchmark.
set -eu
commands=$("$1" -C "$2" -t commands velk_demo)
status=0
for made in bin/velk-panel-host plugins/libscriptor.so plugins/libchronicle.so bin/velk-demo-logdb bin/velk-facility; do
    if ! printf '%s\n' "$commands" | grep -q -- "-o $made\( \|$\)"; then
        echo "velk_demo does not make $made"
        status=1
    fi
done
if printf '%s\n' "$commands" | grep -E -- "-o (tests|bench|fuzz)/|_tests |_bench |gtest|benchmark" | head -n 3 | grep .; then
    echo "velk_demo builds tests or benchmarks (above)"
    status=1
fi
exit $status
