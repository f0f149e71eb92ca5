#!/bin/sh
# run.sh: the benchmarks of one build, or of two builds on the very same tree.
#
#   [VELMORA_BENCH_FILES=N] bench/run.sh [BUILD_DIR [EARLIER_BUILD_DIR]]
#
# Generates one tree of 100,000+ files (N small files, in steps of 100:
# VELMORA_BENCH_FILES=400000 for the large tree), runs ScannersBench
# (storage scan against du -s, with the map's bytes per entry and the peak
# resident sizes of the scan and of du -s; duplicate search
# against sha256sum of every file) and FileHashBench (fileHash against
# sha256sum and openssl speed -evp sha256) of each build on it, and prints
# each build's ratios and answer fingerprints: equal fingerprints mean equal
# StorageMap and DuplicateReport. Then StorageRescanBench, where the build
# has it: the app's memory after its first storage scan and after each
# rescan of a tree of its own of the same size. BUILD_DIR defaults to
# build/release.
set -eu

build=${1:-build/release}
earlier=${2:-}
tree=$(mktemp -d "${TMPDIR:-/tmp}/velmora-benchtree-XXXXXX")
trap 'rm -rf "$tree"' EXIT
rmdir "$tree"  # ScannersBench builds the tree where the folder is missing

summary() {
    sed 's/\x1b\[[0-9;]*m//g' | grep -E 'fingerprint|time /|throughput /|^tree:|_median|bytes per entry|peak resident|footprint' || true
}

for dir in $earlier $build; do
    echo "== $dir"
    VELMORA_BENCH_TREE=$tree "$dir/bench/ScannersBench" --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_color=false --benchmark_enable_random_interleaving=true 2>&1 | summary
    "$dir/bench/FileHashBench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_color=false --benchmark_enable_random_interleaving=true 2>&1 | summary
    if [ -x "$dir/bench/StorageRescanBench" ]; then
        QT_QPA_PLATFORM=offscreen "$dir/bench/StorageRescanBench" --benchmark_color=false 2>&1 | summary
    fi
done
