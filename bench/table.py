#!/usr/bin/env python3
"""Prints the benchmark JSON of bench_run or bench_ipp as a Markdown table."""
import json
import sys


def fmt(v):
    if isinstance(v, float):
        if v >= 100:
            return f"{v:.0f}"
        if v >= 10:
            return f"{v:.1f}"
        return f"{v:.2f}"
    return str(v)


def main(path):
    data = json.load(open(path))
    rows = [b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"]
    runs = [b for b in rows if b["name"].startswith("Run/")]
    peaks = [b for b in rows if b["name"].startswith("PeakFlat/")]
    ratios = [b for b in rows if b["name"].startswith("LuminanceRatio/")]
    bridge = [b for b in rows if b["name"].startswith("Bridge/")]
    layer = [b for b in rows
             if not b["name"].startswith(("Run/", "PeakFlat/", "LuminanceRatio/", "Bridge/"))]
    if layer:
        print("| routine | ms | x memcpy of its bytes | U |")
        print("|---|---:|---:|---:|")
        for b in layer:
            print(f"| {b['name'].split('/iterations')[0].split('/manual_time')[0]} | {fmt(b['ms'])} | "
                  f"{fmt(b['xMemcpy'])} | {fmt(b['U'])} |")
        print()
    if runs:
        by = {b["name"].split("/iterations")[0]: b for b in runs}
        print("| run | ms | MP/s | U | lum/all (in U) | peak MB above buffers | VmHWM MB |")
        print("|---|---:|---:|---:|---:|---:|---:|")
        for name, b in by.items():
            ratio = ""
            if name.endswith("/luminance"):
                base = by.get(name[: -len("luminance")] + "all")
                if base:
                    # In U: each run is measured against the copy timed next to it,
                    # so a busy moment of the machine does not tilt the ratio.
                    ratio = fmt(b["U"] / base["U"])
            print(f"| {name[4:]} | {fmt(b['ms'])} | {fmt(b['MP_s'])} | {fmt(b['U'])} | {ratio} | "
                  f"{fmt(b['peakMB'])} | {fmt(b['hwmMB'])} |")
        unit = next(iter(by.values()))["U_ms"]
        print(f"\nU = {fmt(unit)} ms (memcpy of one 6000 x 4000 float plane, 96 MB)")
        print()
    if ratios:
        print("| luminance / all planes, runs in turn | median | min | max | pairs |")
        print("|---|---:|---:|---:|---:|")
        for b in ratios:
            name = b["name"].split("/iterations")[0]
            print(f"| {name[15:]} | {b['median']:.3f} | {b['min']:.3f} | {b['max']:.3f} | "
                  f"{b['iterations']} |")
        print()
    if bridge:
        print("| host bridge alone (16-bit, blend on) | Pre ms | Post ms |")
        print("|---|---:|---:|")
        for b in bridge:
            name = b["name"].split("/iterations")[0]
            print(f"| {name[7:]} | {fmt(b['preMs'])} | {fmt(b['postMs'])} |")
        print()
    if peaks:
        print("| ten consecutive runs | first MB | min MB | max MB | last MB |")
        print("|---|---:|---:|---:|---:|")
        for b in peaks:
            name = b["name"].split("/iterations")[0]
            print(f"| {name[9:]} | {fmt(b['firstMB'])} | {fmt(b['minMB'])} | {fmt(b['maxMB'])} | "
                  f"{fmt(b['lastMB'])} |")
        print()


if __name__ == "__main__":
    for p in sys.argv[1:]:
        main(p)
