#!/usr/bin/env python3
"""Times whole file runs through the host program and prints them as a Markdown table.

    host_run.py HOST INPUT.ppm OUTPUT.ppm RUNS [RUN_JSON]

Each run is a fresh process: reading the file, the plug-in's first run, writing the
result. Wall time and page faults (minor and major, from the child's resource usage)
are the medians over the runs; with bench_run's JSON the table also shows them against
the filter's warm 24 MP run.
"""
import json
import os
import statistics
import subprocess
import sys
import time

SETTINGS = ["KERN=1", "ScV1=1.6", "ScV2=1.3", "ScV3=1.1", "ScV4=0.9", "ScV5=0.8", "LPFF=1", "Ints=75"]

# Each file run against bench_run's warm run of the same settings: the
# plug-in's default luminance mode, and all three planes.
MODES = [("luminance", "LmMo=true", "Run/16u/atrous/luminance"),
         ("all planes", "LmMo=false", "Run/16u/atrous/all")]


def one_run(host, source, target, mode):
    start = time.perf_counter()
    child = subprocess.Popen([host, source, target] + SETTINGS + [mode], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{host} failed with status {status}")
    return wall * 1e3, usage.ru_minflt + usage.ru_majflt


def warm_run_ms(path, name):
    for b in json.load(open(path))["benchmarks"]:
        if b["name"].startswith(name):
            return b["ms"]
    return None


def main(host, source, target, runs, run_json=None):
    print("| whole file run through the host program (16-bit PPM, 6000 x 4000, à-trous): read, "
          "filter (first run of the process), write | wall ms | least, greatest | page faults | "
          "warm 24 MP run ms | x warm run | target |")
    print("|---|---:|---:|---:|---:|---:|---|")
    for label, mode, warm_name in MODES:
        figures = [one_run(host, source, target, mode) for _ in range(int(runs))]
        wall = statistics.median(f[0] for f in figures)
        faults = statistics.median(f[1] for f in figures)
        warm = warm_run_ms(run_json, warm_name) if run_json and os.path.exists(run_json) else None
        warm_text = f"{warm:.0f}" if warm else ""
        ratio = f"{wall / warm:.2f}" if warm else ""
        print(f"| {label} ({mode}) | {wall:.0f} | {min(f[0] for f in figures):.0f}, "
              f"{max(f[0] for f in figures):.0f} | {faults:.0f} | {warm_text} | {ratio} | <= 3 x |")
    print()


if __name__ == "__main__":
    main(*sys.argv[1:])
