#!/usr/bin/env bash
# Load on the print jobs API and the order endpoints of the built agent:
# /print throughput (jobs/s) to the folder spooler (an empty printer folder
# and one of 10,000 documents) and to a CUPS raw queue with 1 and 16 clients, and a /print-raw receipt beside a bare libcups RAW
# submission of the same bytes (aim: 1.3x or better), each side on a new
# thread per document and on one thread for all. Everything runs on
# loopback against a private cupsd (needs root).
#
# Usage: bench/jobs-load.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake --build "$build" --target jobs_load_bench kirna-print-agent -j2 >/dev/null
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$build/bench/jobs_load_bench" --benchmark_out="$out" --benchmark_out_format=csv

# Columns by the CSV header; times per request in ms, throughput from the
# items counter (one item per job, summed over the client threads).
awk -F, '
  /^name,/ { for (i = 1; i <= NF; i++) col[$i] = i; next }
  /^"BM_/ {
    name = $1; gsub(/"/, "", name)
    unit = $col["time_unit"]; t = $col["real_time"]
    if (unit == "ns") t /= 1e6; else if (unit == "us") t /= 1e3; else if (unit == "s") t *= 1e3
    ms[name] = t; ips[name] = $col["items_per_second"]
  }
  END {
    print ""
    for (n in ips) if (ips[n] != "") printf "%-50s %8.1f jobs/s\n", n, ips[n]
    for (n in ms) {
      if (n ~ /PrintRaw\/.*_median/) raw = ms[n]; if (n ~ /PrintRawKeepAlive.*_median/) raw_ka = ms[n]
      if (n ~ /BareLibcups\/.*_median/) bare = ms[n]; if (n ~ /BareLibcupsFreshThread.*_median/) bare_fresh = ms[n]
    }
    # A new connection is a new agent thread: compare with bare libcups on a
    # new thread; a kept-alive connection with bare libcups on one thread.
    if (raw && bare_fresh) printf "/print-raw receipt, new connection each %.2f ms, bare libcups on a new thread each %.2f ms (medians): %.2fx\n", raw, bare_fresh, raw / bare_fresh
    if (raw_ka && bare) printf "/print-raw receipt, one kept-alive connection %.2f ms, bare libcups on one thread %.2f ms (medians): %.2fx\n", raw_ka, bare, raw_ka / bare
    if (raw && bare) printf "/print-raw receipt, new connection each, vs bare libcups on one thread: %.2fx\n", raw / bare
  }' "$out"
