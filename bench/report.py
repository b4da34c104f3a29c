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
    with open(os.path.join(res, "micro.json")) as f:
        micro = json.load(f)["benchmarks"]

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

    lines += ["## Micro benchmarks (1,000,000 synthetic records, bench/engine_bench.cpp)", "",
              "| Benchmark | Case | Time | Rows |", "|---|---|---:|---:|"]
    micro_ms = {}
    for b in micro:
        t = b["real_time"]
        unit = b.get("time_unit", "ns")
        ms = t * {"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[unit]
        micro_ms[(b["name"].split("/")[0], b.get("label", ""))] = ms
        rows = b.get("rows", "")
        lines.append(f"| {b['name']} | {b.get('label', '')} | {t:.3f} {unit} | {rows if rows == '' else int(rows)} |")
    lines.append("")

    sort_name = micro_ms[("BM_SortStore", "name")]
    rebuild = max(ms for (n, _), ms in micro_ms.items() if n == "BM_SetFolderFilter")
    ntfs, fat = times["ntfs-scan"], times["fat32-scan"]
    exfat, nd, fd, ed = times["exfat-scan"], times["ntfs-undelete"], times["fat32-undelete"], times["exfat-undelete"]
    targets = [
        ("NTFS scan <= 0.25 x ntfsundelete -s", ntfs["vestrel"] / ntfs["ntfsundelete"], 0.25),
        ("NTFS scan <= 0.05 x fls -rd", ntfs["vestrel"] / ntfs["fls"], 0.05),
        ("FAT32 scan <= 0.1 x fls -rd", fat["vestrel"] / fat["fls"], 0.1),
        ("NTFS undelete <= 0.5 x tsk_recover", nd["vestrel"] / nd["tsk_recover"], 0.5),
        ("FAT32 undelete <= 0.5 x tsk_recover", fd["vestrel"] / fd["tsk_recover"], 0.5),
        ("exFAT scan <= 0.1 x fls -rd", exfat["vestrel"] / exfat["fls"], 0.1),
        ("exFAT undelete <= 0.5 x tsk_recover", ed["vestrel"] / ed["tsk_recover"], 0.5),
        ("Big file: cat throughput / Vestrel's <= 2", throughput["cat"] / throughput["vestrel"], 2),
        ("Memory per found file <= 400 bytes (NTFS)", per_file["ntfs"], 400),
        ("Memory per found file <= 400 bytes (FAT32)", per_file["fat32"], 400),
        ("Memory per found file <= 400 bytes (exFAT)", per_file["exfat"], 400),
        ("Sort 1,000,000 records by name < 1000 ms", sort_name, 1000),
        ("View rebuild of 1,000,000 records < 50 ms (slowest case)", rebuild, 50),
    ]
    lines += ["## Targets", "", "| Target | Figure | Limit | |", "|---|---:|---:|---|"]
    for name, fig, limit in targets:
        lines.append(f"| {name} | {fig:.3f} | {limit} | {verdict(fig <= limit)} |")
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
