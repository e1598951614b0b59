"""Reads a MEDLINE file written by Quorvex with Biopython's Bio.Medline and compares every record
with what the database holds.

Usage: readback.py EXPORT EXPECTED
EXPORT is the export file (code page 437, CR LF); EXPECTED has one line per reference, in UTF-8:
title, authors, journal, volume, pages, year and keywords separated by tabs. Prints each
difference and exits 1 if there is any.
"""
import sys

from Bio import Medline

export_name, expected_name = sys.argv[1], sys.argv[2]
with open(expected_name, encoding="utf-8") as handle:
    expected = [line.rstrip("\n").split("\t") for line in handle]
with open(export_name, encoding="cp437", newline=None) as handle:
    records = list(Medline.parse(handle))

problems = []
if len(records) != len(expected):
    problems.append(f"{len(records)} records read, {len(expected)} expected")
for number, (record, fields) in enumerate(zip(records, expected), start=1):
    title, authors, journal, volume, pages, year, keywords = fields
    issue = None
    if "(" in volume:
        issue = volume[volume.index("(") + 1:].split(")")[0]
    want = {
        "AU": [a for a in authors.split(", ")] if authors else None,
        "TI": title + ".",
        "MH": [k.lstrip(" ") for k in keywords.split(";") if k] if keywords else None,
        "SO": f"{journal} {year}; {volume}:{pages}",
        "DP": year,
        "TA": "".join(c.upper() if "a" <= c <= "z" else c for c in journal),
        "PG": pages,
        "IP": issue,
        "VI": volume.lstrip("(").split("(")[0],
    }
    for tag, value in want.items():
        got = record.get(tag)
        if got != value:
            problems.append(f"record {number} {tag}: read {got!r}, expected {value!r}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
