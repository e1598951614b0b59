"""Reads a MEDLINE file written by Quorvex with Biopython's Bio.Medline and compares every record
with what the database holds.

Usage: readback.py EXPORT EXPECTED
EXPORT is the export file (code page 437, CR LF); EXPECTED has one line per reference, in UTF-8:
title, authors, journal, volume, pages, year and keywords separated by tabs. Prints each
difference and exits 1 if there is any.
"""
import re
import sys

from Bio import Medline


def as_read(value):
    """A value as a MEDLINE reader takes it: blanks and hyphens in front and blanks behind go."""
    return value.lstrip(" -").rstrip(" ")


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
    # The volume as a number and an issue when the two give it back, else whole.
    number, issue = volume, None
    opening = volume.find("(")
    if opening >= 0:
        closing = volume.find(")", opening + 1)
        inside = volume[opening + 1:closing if closing >= 0 else None]
        before = volume[:opening]
        if (as_read(inside) and as_read(inside) == inside and as_read(before) == before
                and closing == len(volume) - 1):
            number, issue = before, inside
    # The source: the journal alone without a year; two blanks after a journal that ends in
    # its only period.
    source = journal
    if re.fullmatch(r"[12][0-9]{3}", year):
        gap = "  " if journal.endswith(".") and journal.count(".") == 1 else " "
        source = f"{journal}{gap}{year}; {volume}:{pages}"
    want = {
        "AU": [a for a in authors.split(", ")] if authors else None,
        "TI": title + ".",
        "MH": [k.lstrip(" ") for k in keywords.split(";") if k] if keywords else None,
        "SO": source,
        "DP": year,
        "TA": journal,
        "PG": pages,
        "IP": issue,
        "VI": number,
    }
    for tag, value in want.items():
        got = record.get(tag)
        if got != value:
            problems.append(f"record {number} {tag}: read {got!r}, expected {value!r}")

for problem in problems:
    print(problem)
sys.exit(1 if problems else 0)
