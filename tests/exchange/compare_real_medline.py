"""Compares Quorvex's reading of real MEDLINE files with Biopython's Bio.Medline, field by field.

Usage: compare_real_medline.py FOLDER OURS [MINIMUM]

FOLDER holds the MEDLINE files. OURS is what Quorvex's import made of them (layout 4), one line
per citation in UTF-8: file name, then title, authors, year, journal, volume and pages, separated
by tabs. For every record Bio.Medline finds that has a tag the import reads, the title, first
surname, author count, year, journal, volume and pages are worked out from Bio.Medline's tags
alone and compared with Quorvex's. A value cut at the capacity of its field (title 222 characters,
journal 145, volume and pages 13, an author list ended with "et al") counts as a match, and
characters Windows-1252 lacks are compared as the README says they are mapped. Prints a table
of each field's agreement and every disagreement, and exits 1 when a file gives another number
of records or a field agrees in fewer than MINIMUM percent (default 98) of the records.
"""
import os
import re
import sys
import unicodedata

from Bio import Medline

READ_TAGS = {"AU", "TI", "MH", "SO", "TA", "JT", "VI", "IP", "PG", "DP", "OT"}
FIELDS = ["title", "first surname", "author count", "year", "journal", "volume", "pages"]
TITLE_MOST, JOURNAL_MOST, PART_MOST, AUTHORS_MOST = 222, 145, 13, 144
GREEK = {"MICRO SIGN": "\u00b5"}


def to_windows_1252(text):
    """The text as a Windows-1252 field holds it, by the README's rules."""
    out = []
    for ch in text:
        try:
            ch.encode("cp1252")
            out.append(ch)
            continue
        except UnicodeEncodeError:
            pass
        category = unicodedata.category(ch)
        name = unicodedata.name(ch, "")
        if category in ("Cc", "Cf", "Mn", "Me"):
            continue
        if category.startswith("Z"):
            out.append(" ")
        elif name.startswith("GREEK") and " LETTER " in name:
            if name == "GREEK SMALL LETTER MU":
                out.append("\u00b5")
            else:
                letter = name.split(" LETTER ")[1].split(" ")[0].lower()
                out.append(letter.capitalize() if "CAPITAL" in name else letter)
        elif category == "Pd" or ch in "\u2212\u2010\u2011":
            out.append("-")
        elif ch == "\u2264":
            out.append("<=")
        elif ch == "\u2265":
            out.append(">=")
        else:
            # A letter keeps the marks the code page has and loses the rest; one that Unicode
            # does not take apart (Ł, Ŀ, ı) is its letter without them.
            if name.startswith("LATIN") and (" WITH " in name or "DOTLESS" in name):
                base_name = name.split(" WITH ")[0].replace("DOTLESS ", "")
                try:
                    ch = unicodedata.normalize("NFD", ch)[0] if unicodedata.decomposition(
                        ch) else unicodedata.lookup(base_name)
                except KeyError:
                    pass
            parts = unicodedata.normalize("NFD", ch)
            base, kept = parts[0], parts[0]
            for mark in parts[1:]:
                joined = unicodedata.normalize("NFC", kept + mark)
                try:
                    joined.encode("cp1252")
                    kept = joined
                except UnicodeEncodeError:
                    pass
            try:
                kept.encode("cp1252")
                out.append(kept if unicodedata.category(base).startswith("L") else "?")
            except UnicodeEncodeError:
                out.append("?")
    return " ".join("".join(out).split())


def one_line(text):
    return " ".join(text.split())


def first(record, tag):
    value = record.get(tag)
    if value is None:
        return None
    return value[0] if isinstance(value, list) else value


def surname(name):
    """The name before its initials: "van der Berg B" gives "van der Berg"."""
    words = name.split(" ")
    return " ".join(words[:-1]) if len(words) > 1 else name


def source_parts(source):
    """Journal, year, volume and pages of a PubMed source such as
    "J Biol Chem. 1994 Apr 8;269(14):10444-50. doi: ..."."""
    match = re.search(r"\.?\s+(?=[12]\d{3}(\D|$))", source)
    if not match:
        return source, "", "", ""
    journal = source[:match.start()]
    rest = source[match.end():]
    year, rest = rest[:4], rest[4:]
    ends = re.compile(r"\.(\s|$)")
    date = re.match(r"[^;:]*", rest).group(0)
    stop = ends.search(date)
    volume = pages = ""
    if stop is None:
        rest = rest[len(date):]
        if rest.startswith(";"):
            part = re.match(r"[^:;]*", rest[1:]).group(0)
            cut = ends.search(part)
            volume = (part[:cut.start()] if cut else part).strip()
            rest = rest[1 + len(part):] if cut is None else ""
        if rest.startswith(":"):
            part = re.match(r"[^;]*", rest[1:]).group(0)
            cut = ends.search(part)
            pages = (part[:cut.start()] if cut else part).strip()
    return journal, year, volume, pages


def expected(record):
    title = one_line(first(record, "TI") or "")
    authors = record.get("AU") or []
    source = one_line(first(record, "SO") or "")
    so_journal, so_year, so_volume, so_pages = source_parts(source) if source else ("",) * 4
    journal = first(record, "TA")
    if journal is None:
        journal = first(record, "JT")
    if journal is None:
        journal = so_journal
    date = first(record, "DP")
    if date is not None:
        years = re.findall(r"(?<!\d)\d{4}(?!\d)", date)
        year = years[0] if years else date[:4].rstrip()
    else:
        year = so_year
    if "VI" in record or "IP" in record:
        number, issue = first(record, "VI") or "", first(record, "IP") or ""
        volume = number
        if issue and len(number) + len(issue) + 2 <= PART_MOST:
            volume = f"{number}({issue})"
    else:
        volume = so_volume
    pages = first(record, "PG") if "PG" in record else so_pages
    return {
        "title": to_windows_1252(title).rstrip(" ."),
        "authors": [to_windows_1252(a) for a in authors],
        "year": to_windows_1252(year),
        "journal": to_windows_1252(journal),
        "volume": to_windows_1252(volume),
        "pages": to_windows_1252(pages),
    }


def agrees(field, ours, want):
    """Whether Quorvex's value is Bio.Medline's, or that value cut at the field's capacity."""
    if field == "title":
        return ours["title"] in (want["title"], want["title"][:TITLE_MOST].rstrip(" ."))
    if field in ("first surname", "author count"):
        names = [n for n in ours["authors"].split(", ")] if ours["authors"] else []
        shortened = bool(names) and names[-1] == "et al"
        if shortened:
            names = names[:-1]
        if field == "first surname":
            if not want["authors"]:
                return not names
            if not names:
                return False
            return surname(names[0]) == surname(want["authors"][0]) or (
                len(want["authors"][0]) > AUTHORS_MOST
                and names[0] == want["authors"][0][:AUTHORS_MOST])
        if shortened:
            return names == want["authors"][:len(names)] and len(names) < len(want["authors"])
        return len(names) == len(want["authors"])
    if field == "year":
        return ours["year"] == want["year"][:4]
    most = JOURNAL_MOST if field == "journal" else PART_MOST
    return ours[field] == want[field][:most].rstrip(" ")


def main():
    folder, ours_name = sys.argv[1], sys.argv[2]
    minimum = float(sys.argv[3]) if len(sys.argv) > 3 else 98.0
    # Runs of blanks count as one on both sides: Bio.Medline's tags are compared as words.
    ours = {}
    with open(ours_name, encoding="utf-8") as handle:
        for line in handle:
            name, *values = line.rstrip("\n").split("\t")
            ours.setdefault(name, []).append(
                dict(zip(["title", "authors", "year", "journal", "volume", "pages"],
                         [one_line(v) for v in values])))
    problems, differences = [], []
    agreed = {field: 0 for field in FIELDS}
    total = 0
    names = sorted(os.listdir(folder))
    for name in names:
        with open(os.path.join(folder, name), "rb") as handle:
            text = handle.read().decode("utf-8-sig", errors="replace")
        records = [r for r in Medline.parse(text.splitlines(keepends=True))
                   if READ_TAGS & set(r)]
        mine = ours.get(name, [])
        if len(records) != len(mine):
            problems.append(f"{name}: Bio.Medline finds {len(records)} records, "
                            f"Quorvex {len(mine)}")
            continue
        for index, (record, got) in enumerate(zip(records, mine), start=1):
            want = expected(record)
            total += 1
            for field in FIELDS:
                if agrees(field, got, want):
                    agreed[field] += 1
                else:
                    key = "authors" if field in ("first surname", "author count") else field
                    differences.append(f"{name} record {index}, {field}: Quorvex "
                                       f"{got[key]!r}, Bio.Medline {want[key]!r}")
    print(f"{len(names)} files, {total} records compared with Bio.Medline")
    print(f"{'field':<15}{'agree':>8}{'of':>7}{'percent':>10}")
    for field in FIELDS:
        share = 100.0 * agreed[field] / total if total else 0.0
        print(f"{field:<15}{agreed[field]:>8}{total:>7}{share:>9.1f}%")
        if share < minimum:
            problems.append(f"{field}: {share:.1f}% agree, fewer than {minimum}%")
    for line in differences:
        print("  " + line)
    for line in problems:
        print("FAIL: " + line)
    return 1 if problems or total == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
