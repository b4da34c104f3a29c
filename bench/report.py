#!/usr/bin/env python3
"""Writes RESULTS.md from one run of bench/run.sh: usage report.py RESULTS_DIR RESULTS_MD.

Everything above the "## Notes" heading is generated; the notes below it (profiles, before/after
figures) are written by hand and kept from the previous file.
"""
import datetime
import json
import os
import subprocess
import sys

NOTES = "## Notes"


def machine():
    cpu = "unknown"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        mem_kb = int(f.readline().split()[1])
    cores = subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()
    return f"{cores} cores (`nproc`), {cpu}, {mem_kb / 1024 / 1024:.1f} GiB memory"


def timings(res, name):
    """Per command: (median wall seconds, mean user + system seconds)."""
    with open(os.path.join(res, name + ".json")) as f:
        return {r["command"]: (r["median"], r["user"] + r["system"]) for r in json.load(f)["results"]}


def read_tsv(res, name):
    with open(os.path.join(res, name)) as f:
        return {k: int(v) for k, v in (line.rstrip("\n").split("\t") for line in f if line.strip())}


def read_scaling(res):
    """Per scaling image: (files, found files, median wall seconds, mean CPU seconds, peak KiB)."""
    path = os.path.join(res, "scaling.tsv")
    if not os.path.exists(path):
        return {}
    out = {}
    with open(path) as f:
        for line in f:
            img, files, found_files, peak = line.rstrip("\n").split("\t")
            wall, cpu_s = timings(res, "scaling-" + img)["vestrel"]
            out[img] = (int(files), int(found_files), wall, cpu_s, int(peak))
    return out


def verdict(ok):
    return "met" if ok else "**missed**"


def main():
    res, out_path = sys.argv[1], sys.argv[2]
    groups = ["ntfs-scan", "fat32-scan", "exfat-scan", "ntfs-undelete", "fat32-undelete", "exfat-undelete",
              "big-file"]
    both = {g: timings(res, g) for g in groups}
    times = {g: {c: t[0] for c, t in r.items()} for g, r in both.items()}
    cpu = {g: {c: t[1] for c, t in r.items()} for g, r in both.items()}
    memory = read_tsv(res, "memory.tsv")
    found = read_tsv(res, "found.tsv")
    micro = []
    for name in ("micro.json", "window.json"):
        if os.path.exists(os.path.join(res, name)):
            with open(os.path.join(res, name)) as f:
                micro += json.load(f)["benchmarks"]
    scaling = read_scaling(res)

    big_bytes = found["big-file"]
    lines = [
        "# Benchmark results",
        "",
        f"Written by `bench/run.sh` on {datetime.date.today().isoformat()}. Machine: {machine()}.",
        "The machine is shared with other work, so absolute times are noisy; the ratios compare tools timed",
        "in the same hyperfine session on the same image with a warm page cache. The targets are judged on",
        "the wall-clock medians; the CPU time (user + system) is shown too, as it suffers less from the load.",
        "",
        "Images (bench/make_images.sh): ntfs.img, fat32.img and exfat.img hold 200 folders x 500 files (100 B to",
        f"70 KB), every other file deleted ({found['ntfs']}, {found['fat32']} and {found['exfat']} found files); "
        f"big.img holds one deleted file of {big_bytes / 2**30:.2f} GiB.",
        "",
        "## Times (median of the hyperfine runs)",
        "",
        "| Comparison | Command | Median (s) | Vestrel / command | CPU (s) | Vestrel / command, CPU |"
        " Peak memory (KiB) |",
        "|---|---|---:|---:|---:|---:|---:|",
    ]
    for g in groups:
        v, vc = times[g]["vestrel"], cpu[g]["vestrel"]
        for cmd, t in times[g].items():
            c = cpu[g][cmd]
            ratio = "" if cmd == "vestrel" else f"{v / t:.3f}"
            cpu_ratio = "" if cmd == "vestrel" else f"{vc / c:.3f}"
            lines.append(f"| {g} | {cmd} | {t:.3f} | {ratio} | {c:.3f} | {cpu_ratio} |"
                         f" {memory.get(g + '/' + cmd, '')} |")
    lines.append("")
    throughput = {cmd: big_bytes / t / 2**20 for cmd, t in times["big-file"].items()}
    lines.append("Big-file recovery throughput (MiB/s): " +
                 ", ".join(f"{cmd} {mib:.0f}" for cmd, mib in throughput.items()) +
                 ". `cat` copies the same bytes, already recovered, from the page cache into a new file in the"
                 " same folder; every command writes its output file there.")
    lines.append("")

    base_kib = memory["big-scan/vestrel"]
    per_file = {img: (memory[f"{img}-scan/vestrel"] - base_kib) * 1024 / max(found[img] - found["big"], 1)
                for img in ("ntfs", "fat32", "exfat")}
    lines.append(f"Memory per found file: the peak of `scan` beyond its peak on big.img ({base_kib} KiB, "
                 f"{found['big']} found file) divided by the extra found files: "
                 + ", ".join(f"{img} {b:.0f} bytes" for img, b in per_file.items()) + ".")
    lines.append("")

    if scaling:
        lines += ["## Scaling (NTFS volumes of empty files, every other one deleted; bench/make_images.sh with SCALING=1)",
                  "", "| Image | Files | Found | Scan median (s) | CPU (s) | Peak memory (KiB) | Time per found file (us) |"
                  " Memory per found file (B) |", "|---|---:|---:|---:|---:|---:|---:|---:|"]
        for img, (files, found_files, wall, cpu_s, peak_kib) in scaling.items():
            bytes_each = (peak_kib - memory["big-scan/vestrel"]) * 1024 / max(found_files - found["big"], 1)
            lines.append(f"| {img} | {files} | {found_files} | {wall:.3f} | {cpu_s:.3f} | {peak_kib} |"
                         f" {wall / max(found_files, 1) * 1e6:.2f} | {bytes_each:.0f} |")
        lines.append("")

    lines += ["## Micro benchmarks (1,000,000 synthetic records, bench/engine_bench.cpp and bench/window_bench.cpp)",
              "", "| Benchmark | Case | Time | CPU | Rows |", "|---|---|---:|---:|---:|"]
    micro_ms = {}
    for b in micro:
        unit = b.get("time_unit", "ns")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[unit]
        micro_ms[(b["name"].split("/")[0], b.get("label", ""))] = (b["real_time"] * scale, b["cpu_time"] * scale)
        rows = b.get("rows", "")
        lines.append(f"| {b['name']} | {b.get('label', '')} | {b['real_time']:.3f} {unit} | {b['cpu_time']:.3f} {unit} |"
                     f" {rows if rows == '' else int(rows)} |")
    lines.append("")

    ntfs, fat, exfat = both["ntfs-scan"], both["fat32-scan"], both["exfat-scan"]
    nd, fd, ed = both["ntfs-undelete"], both["fat32-undelete"], both["exfat-undelete"]
    big = both["big-file"]

    def ratio(group, peer):
        return tuple(group["vestrel"][k] / group[peer][k] for k in (0, 1))

    # (target, (wall figure, CPU figure or None), limit); figures at or below the limit meet it.
    targets = [
        ("NTFS scan <= 0.25 x ntfsundelete -s", ratio(ntfs, "ntfsundelete"), 0.25),
        ("NTFS scan <= 0.03 x fls -rd", ratio(ntfs, "fls"), 0.03),
        ("FAT32 scan <= 0.03 x fls -rd", ratio(fat, "fls"), 0.03),
        ("exFAT scan <= 0.03 x fls -rd (as FAT32)", ratio(exfat, "fls"), 0.03),
        ("NTFS undelete <= 0.3 x tsk_recover", ratio(nd, "tsk_recover"), 0.3),
        ("FAT32 undelete <= 0.3 x tsk_recover", ratio(fd, "tsk_recover"), 0.3),
        ("exFAT undelete <= 0.3 x tsk_recover (as FAT32)", ratio(ed, "tsk_recover"), 0.3),
        ("Big file: cat <= 1.5 x faster than Vestrel", ratio(big, "cat"), 1.5),
        ("Memory per found file <= 250 bytes (NTFS)", (per_file["ntfs"], None), 250),
        ("Memory per found file <= 250 bytes (FAT32)", (per_file["fat32"], None), 250),
        ("Memory per found file <= 250 bytes (exFAT)", (per_file["exfat"], None), 250),
        ("Sort 1,000,000 records by name < 400 ms", micro_ms[("BM_SortStore", "name")], 400),
    ]
    for bench, what in (("BM_ScanEndToList", "scan end -> list shown"),
                        ("BM_FirstHeaderSort", "first header sort after a scan"), ("BM_HeaderSort", "later header sort"),
                        ("BM_FilterChange", "filter change"), ("BM_ScrollToEnd", "scroll to end")):
        if (bench, "") in micro_ms:
            targets.append((f"Window, 1,000,000 found files: {what} < 150 ms", micro_ms[(bench, "")], 150))
    lines += ["## Targets", "", "The verdict is on the wall-clock figure; the CPU figure is the same ratio or time in CPU seconds.",
              "", "| Target | Figure | CPU figure | Limit | |", "|---|---:|---:|---:|---|"]
    for name, (fig, cpu_fig), limit in targets:
        cpu_text = "" if cpu_fig is None else f"{cpu_fig:.3f}"
        lines.append(f"| {name} | {fig:.3f} | {cpu_text} | {limit} | {verdict(fig <= limit)} |")
    lines.append("")

    notes = ""
    if os.path.exists(out_path):
        with open(out_path) as f:
            old = f.read()
        if NOTES in old:
            notes = old[old.index(NOTES):]
    with open(out_path, "w") as f:
        f.write("\n".join(lines) + "\n" + (notes or NOTES + "\n"))


if __name__ == "__main__":
    main()
