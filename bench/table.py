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


def short(name, prefix):
    return name.split("/iterations")[0].split("/manual_time")[0][len(prefix):]


def megapixels(name):
    width, height = name.replace("/idle", "").rsplit("/", 1)[1].split("x")
    return int(width) * int(height) / 1e6


def print_sizes(sizes):
    """Warm runs at every size, in ms per megapixel against the 6 MP run of the same kind."""
    print("| warm run (16-bit, three planes) | MP | ms | ms / MP | x 6 MP | page faults per run | peak MB (median) |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    by = {short(b["name"], "Size/"): b for b in sizes}
    for name, b in by.items():
        six = by.get(name.rsplit("/", 1)[0] + "/3000x2000")
        ratio = f"{b['ms_MP'] / six['ms_MP']:.2f}" if six else ""
        print(f"| {name} | {megapixels(name):.2f} | {fmt(b['ms'])} | {fmt(b['ms_MP'])} | {ratio} | "
              f"{b['faults']:.0f} | {fmt(b.get('peakMedianMB', b['peakMB']))} |")
    print()


def print_first_runs(first, sizes):
    """The first run of a fresh process against the second run of the same process."""
    print("| first run of a process (16-bit, three planes) | ms | ms / MP | second run ms | first / second, "
          "median (least - greatest) | page faults, first / second | huge pages MB | first - second ms | "
          "fresh memory ms |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for b in first:
        name = short(b["name"], "FirstRun/")
        print(f"| {name} | {fmt(b['ms'])} | {fmt(b['ms_MP'])} | {fmt(b['secondMs'])} | "
              f"{b['ratio']:.2f} ({b['ratioMin']:.2f} - {b['ratioMax']:.2f}) | "
              f"{b['faults']:.0f} / {b['secondFaults']:.0f} | {fmt(b['hugeMB'])} | {fmt(b['extraMs'])} | "
              f"{fmt(b['freshMs'])} |")
    print()


def main(path):
    data = json.load(open(path))
    rows = [b for b in data["benchmarks"]
            if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred")]
    runs = [b for b in rows if b["name"].startswith("Run/")]
    peaks = [b for b in rows if b["name"].startswith("PeakFlat/")]
    ratios = [b for b in rows if b["name"].startswith("LuminanceRatio/")]
    bridge = [b for b in rows if b["name"].startswith("Bridge/")]
    sizes = [b for b in rows if b["name"].startswith("Size/")]
    first = [b for b in rows if b["name"].startswith("FirstRun/")]
    mixed = [b for b in rows if b["name"].startswith("PeakMixed/")]
    layer = [b for b in rows
             if not b["name"].startswith(("Run/", "PeakFlat/", "LuminanceRatio/", "Bridge/", "Size/", "FirstRun/",
                                          "PeakMixed/"))]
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
    if sizes:
        print_sizes(sizes)
    if first:
        print_first_runs(first, sizes)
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
    if mixed:
        print("| 24 MP and smaller runs in turn (five each) | 24 MP peak MB, least - greatest | "
              "small peak MB, least - greatest | held after a small run, MB (greatest) |")
        print("|---|---:|---:|---:|")
        for b in mixed:
            print(f"| {short(b['name'], 'PeakMixed/')} | {fmt(b['largeMinMB'])} - {fmt(b['largeMaxMB'])} | "
                  f"{fmt(b['smallMinMB'])} - {fmt(b['smallMaxMB'])} | {fmt(b['smallAfterMB'])} |")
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
