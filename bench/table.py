#!/usr/bin/python3
"""Prints the one table of a benchmark run: figure | ours | floor | ratio | target | peers.

Reads the JSON lines of bench/whole.py and the JSON report of the micro-benchmarks
(Google Benchmark, run with repetitions). Every cell is the median of the runs with
their min and max; a ratio is median over median. A target is marked met or MISSED:
ratio targets on the medians, counts and limits on the worst run.

  table.py WHOLE.jsonl [MICRO.json]    the table of one run
  table.py --runs DIR...               the table of several runs of bench/run.sh (their
                                       bench-results folders): each run counts with its
                                       median, a cell is the median of those and their spread
"""

import json
import os
import statistics
import sys

# The peer columns, measured in the same run where a peer can do the row.
PEERS = ("CopyQ", "ClipIt")


def fmt(v):
    if v is None:
        return "-"
    a = abs(v)
    if a >= 100:
        return "%.0f" % v
    if a >= 10:
        return "%.1f" % v
    if a >= 1:
        return "%.2f" % v
    return "%.3f" % v


def cell(values, unit):
    if not values:
        return "-"
    med = statistics.median(values)
    if len(values) == 1 or min(values) == max(values):
        return "%s %s" % (fmt(med), unit)
    return "%s %s (%s-%s)" % (fmt(med), unit, fmt(min(values)), fmt(max(values)))


def verdict(check, ours, floor):
    """(ratio text, target text)."""
    med = statistics.median(ours) if ours else None
    fmed = statistics.median(floor) if floor else None
    ratio = med / fmed if med is not None and fmed else None
    rtext = "%.2fx" % ratio if ratio is not None else "-"
    if not check or med is None:
        return rtext, "-"
    if "ratio_max" in check:
        limit = check["ratio_max"]
        return rtext, "<= %gx %s" % (limit, "met" if ratio is not None and ratio <= limit else "MISSED")
    if "delta_max" in check:
        delta = med - fmed
        limit = check["delta_max"]
        return "+%s" % fmt(delta), "<= +%g %s" % (limit, "met" if delta <= limit else "MISSED")
    if "min" in check:
        limit = check["min"]
        text = ("= %g" % limit) if floor and limit >= max(floor) else (">= %g" % limit)
        return rtext, "%s %s" % (text, "met" if min(ours) >= limit else "MISSED")
    if "max" in check:
        limit = check["max"]
        return rtext, "<= %s %s" % (fmt(limit), "met" if max(ours) <= limit else "MISSED")
    if "below" in check:
        limit = check["below"]
        return rtext, "< %g %s" % (limit, "met" if max(ours) < limit else "MISSED")
    return rtext, "-"


def micro_rows(path):
    with open(path) as f:
        report = json.load(f)
    runs = {}
    for b in report.get("benchmarks", []):
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            runs.setdefault(b["run_name"], {"error": b.get("error_message", "error")})
            continue
        runs.setdefault(b["run_name"], []).append(b)

    def times(name):
        return [r["real_time"] for r in runs.get(name, []) if isinstance(runs.get(name), list)]

    def counter(name, key):
        return [r[key] for r in runs.get(name, []) if isinstance(runs.get(name), list) and key in r]

    rows = []
    i = 0
    while "BM_Search/%d" % i in runs:
        ours = runs["BM_Search/%d" % i]
        label = ours[0].get("label", str(i)) if isinstance(ours, list) else str(i)
        found = counter("BM_Search/%d" % i, "found")
        # Content is searched within 1.2x a bare UTF-8 scan, "captured after" within
        # 1.3x reading the stamps; the title search keeps its 1.5x.
        check = {"ratio_max": 1.3 if label == "captured_after" else 1.2 if label.startswith("content") else 1.5}
        rows.append({"figure": "search of 100,000 clips, %s (%d found)" % (label.replace("_", " "),
                                                                           found[0] if found else -1),
                     "unit": "ms", "ours": times("BM_Search/%d" % i), "floor": times("BM_SearchFloor/%d" % i),
                     "check": check})
        i += 1
    for n in (10000, 100000):
        name = "BM_ClipListLoad/%d" % n
        if name not in runs:
            continue
        rows.append({"figure": "clip list load, %d clips" % n, "unit": "ms", "ours": times(name),
                     "floor": times("BM_ClipListLoadFloor/%d" % n), "check": {}})
        entries = [v / 1e6 for v in counter(name, "entries_bytes")][:1]
        fields = [v / 1e6 for v in counter(name, "field_bytes")][:1]
        rss = [v * 1024 / 1e6 for v in counter(name, "rss_growth_kib")][:1]
        per = counter(name, "bytes_per_clip")[:1]
        rows.append({"figure": "clip list memory, %d clips: entries and titles on the heap (%s B/clip)"
                               % (n, fmt(per[0]) if per else "?"),
                     "unit": "MB", "ours": entries, "floor": fields, "floor_what": "ID, DataFormat, title bytes",
                     "check": {}})
        rows.append({"figure": "clip list memory, %d clips: RSS growth of the load" % n, "unit": "MB",
                     "ours": rss, "floor": fields, "floor_what": "ID, DataFormat, title bytes", "check": {}})
    name = "BM_GridScroll/100000/iterations:1"
    if isinstance(runs.get(name), list):
        rows.append({"figure": "grid scroll, 100,000 clips top to bottom by pages: longest frame", "unit": "ms",
                     "ours": counter(name, "frame_max_ms"), "floor": [], "check": {"max": 16}})
        frames = counter(name, "frames")
        rows.append({"figure": "grid scroll: median frame (%d frames a run)" % (frames[0] if frames else 0),
                     "unit": "ms", "ours": counter(name, "frame_median_ms"), "floor": [], "check": {"max": 16}})
    for name, r in runs.items():
        if isinstance(r, dict):
            rows.append({"figure": "%s FAILED: %s" % (name, r["error"]), "unit": "", "ours": [], "floor": [],
                         "check": {}})
    return rows


def whole_rows(path):
    rows = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            r = json.loads(line)
            if "error" in r:
                rows.append({"figure": "%s FAILED: %s" % (r["id"], r["error"]), "unit": "", "ours": [],
                             "floor": [], "check": {}})
            else:
                rows.append(r)
    return rows


def ordered(whole, micro):
    # The team's order: start-up, memory, capture, bursts, big text, PNG, search,
    # load, retrieval, idle, scrolling.
    head = [r for r in whole if r.get("id", "").startswith(("startup", "rss", "capture", "burst", "bigtext", "png"))]
    tail = [r for r in whole if r not in head]
    search = [r for r in micro if r["figure"].startswith("search")]
    load = [r for r in micro if r["figure"].startswith("clip list")]
    grid = [r for r in micro if r not in search and r not in load]
    return head + search + load + tail + grid


def combined(runs):
    """One row a figure over several runs: each run counts with its median, so a
    cell shows the median of the runs' medians and their spread."""
    keyed = []
    for rows in runs:
        keyed.append({r.get("id") or r["figure"]: r for r in rows})
    out = []
    for key, first in keyed[0].items():
        same = [k[key] for k in keyed if key in k]
        row = dict(first)
        for field in ("ours", "floor"):
            row[field] = [statistics.median(r[field]) for r in same if r.get(field)]
        peers = {}
        for p in PEERS:
            values = [statistics.median(r["peers"][p]) for r in same if r.get("peers", {}).get(p)]
            if values:
                peers[p] = values
        row["peers"] = peers
        row["runs"] = len(same)
        out.append(row)
    return out


def print_table(rows):
    table = [("figure", "ours", "floor", "ratio", "target") + PEERS]
    for r in rows:
        ratio, target = verdict(r.get("check"), r.get("ours", []), r.get("floor", []))
        floor = cell(r.get("floor", []), r.get("floor_unit", r.get("unit", "")))
        if r.get("floor_what") and r.get("floor"):
            floor += " [%s]" % r["floor_what"]
        peers = tuple(cell(r.get("peers", {}).get(p, []), r.get("unit", "")) for p in PEERS)
        table.append((r["figure"], cell(r.get("ours", []), r.get("unit", "")), floor, ratio, target) + peers)
    widths = [max(len(row[i]) for row in table) for i in range(len(table[0]))]
    for k, row in enumerate(table):
        print("| " + " | ".join(c.ljust(w) for c, w in zip(row, widths)) + " |")
        if k == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--runs":
        # Several result folders of bench/run.sh (whole.jsonl and micro.json each).
        runs = []
        for folder in sys.argv[2:]:
            whole = whole_rows(os.path.join(folder, "whole.jsonl"))
            micro_path = os.path.join(folder, "micro.json")
            micro = micro_rows(micro_path) if os.path.exists(micro_path) else []
            runs.append(ordered(whole, micro))
        print_table(combined(runs))
        return
    whole = whole_rows(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1] != "-" else []
    micro = micro_rows(sys.argv[2]) if len(sys.argv) > 2 else []
    print_table(ordered(whole, micro))


if __name__ == "__main__":
    main()
