#!/usr/bin/python3
"""Compares what Quorvex's readers made of the real files in this folder with what independent
readers make of them, field by field, and prints a table per format.

  compare.py OURS REAL [MINIMUM]

OURS is a folder with one file per real file, OURS/<format>/<file name>.tsv, one line per
reference that Quorvex's reader handed on: the line its record begins on, then the title,
authors, journal, volume, pages and year, separated by tabs (UTF-8, formatting codes as stored).
REAL is this folder: REAL/<format>/<files>. The independent readers:

  bibtex    pybtex (Debian's python3-pybtex) parses the file, latexcodec (python3-latexcodec)
            reads the LaTeX
  csl-json  Python's json module
  ris       the plain tag reader below

Each maps the file's fields to the reference's as README.md's "RIS, BibTeX and CSL JSON files"
says. A field matches when both give the same text, compared without case, accents, blanks and
punctuation; a value Quorvex cut at the field's capacity matches when it begins the other.
Records are paired by the line they begin on; one that only one reader has counts as a mismatch
in every field. The exit status is 1 when a field of a format matches in fewer than MINIMUM per
cent (98 unless given) of its records.
"""
import codecs
import json
import os
import re
import sys
import unicodedata

import latexcodec  # registers the "ulatex" codec  # noqa: F401

FIELDS = ['title', 'first surname', 'author count', 'year', 'journal', 'volume', 'pages']

# Capacities of the reference's fields, in characters.
CAPACITY = {'title': 222, 'authors': 144, 'journal': 145, 'volume': 13, 'pages': 13}

# Letters that have no decomposition into a base letter and a mark.
TRANSLIT = str.maketrans({'ł': 'l', 'Ł': 'L', 'đ': 'd', 'Đ': 'D', 'ı': 'i', 'ħ': 'h', 'Ħ': 'H',
                          'ŀ': 'l', 'Ŀ': 'L', 'ŧ': 't', 'Ŧ': 'T', 'ø': 'o', 'Ø': 'O', 'æ': 'ae',
                          'Æ': 'AE', 'œ': 'oe', 'Œ': 'OE', 'ß': 'ss', 'þ': 'th', 'Þ': 'Th',
                          'ð': 'd', 'Ð': 'D'})


def normal(text):
    """The letters and digits of a text, small, without marks: what two readings must share."""
    text = unicodedata.normalize('NFKD', (text or '').translate(TRANSLIT)).translate(TRANSLIT)
    return ''.join(c for c in text.casefold()
                   if c.isalnum() and ord(c) < 0x250 and not unicodedata.combining(c))


def is_greek(c):
    return '\u0386' <= c <= '\u03ff' or '\u1f00' <= c <= '\u1fff'


def greek_as_stored(text):
    """A Greek letter standing alone spelled out (alpha), the letters of Greek words left out:
    what a reference can hold of them."""
    out = []
    for i, c in enumerate(text):
        if is_greek(c) and c != '\u03bc':
            alone = not (i > 0 and is_greek(text[i - 1])) and not (
                i + 1 < len(text) and is_greek(text[i + 1]))
            name = unicodedata.name(c, '').split(' ')
            if alone and len(name) >= 4 and name[1] in ('SMALL', 'CAPITAL') and name[2] == 'LETTER':
                out.append(name[3].lower())
            continue
        out.append(c)
    return ''.join(out)


def first_year(text):
    m = re.search(r'(?<!\d)\d{4}(?!\d)', text or '')
    if m:
        return m.group(0)
    return text if text and len(text) <= 4 else ''


def pages_form(text):
    text = re.sub(r'\s*[\u2010-\u2015\u2212-]+\s*', '-', (text or '').strip())
    return re.sub(r'\s+', ' ', text)


class Record:
    """One reference's fields as a reader found them (UTF-8)."""

    def __init__(self, line):
        self.line = line
        self.title = ''
        self.surnames = []   # each author's surname
        self.more = False    # the list ends in "and others"
        self.year = ''
        self.journal = ''
        self.volume = ''
        self.issue = ''
        self.pages = ''
        self.keeps = True    # holds a field a reference keeps

    def finish(self, others=()):
        self.keeps = any([self.title, self.surnames, self.more, self.journal, self.volume,
                          self.pages, self.year] + list(others))
        return self


# ---- Quorvex's readings ----

INITIALS = re.compile(r'^[A-Z\u00c0-\u00de?][A-Z\u00c0-\u00de?-]{0,5}$')


def ours_surname(name):
    words = name.split(' ')
    if len(words) > 1 and INITIALS.match(words[-1]):
        words = words[:-1]
    return ' '.join(words)


def read_ours(path):
    records = {}
    with open(path, encoding='utf-8') as f:
        for row in f.read().split('\n'):
            if not row:
                continue
            line, title, authors, journal, volume, pages, year = row.split('\t')
            r = Record(int(line))
            r.title = re.sub(r'\\[~B_^S]', '', title)
            journal = re.sub(r'\\[~B_^S]', '', journal)
            names = [n for n in authors.split(', ') if n]
            if names and names[-1] == 'et al':
                names.pop()
                r.more = True
            r.surnames = [ours_surname(n) for n in names]
            r.authors_text = authors
            r.journal, r.year = journal, year
            r.volume = volume
            r.pages = pages
            records[r.line] = r
    return records


# ---- BibTeX: pybtex and latexcodec ----

# What LaTeX's own commands give: the TeX logos their names, the text styles and dressings
# nothing but their argument.
LOGOS = {'TeX': 'TeX', 'LaTeX': 'LaTeX', 'LaTeXe': 'LaTeX2e', 'BibTeX': 'BibTeX', 'MF': 'METAFONT',
         'MP': 'MetaPost', 'AmS': 'AMS', 'AMS': 'AMS', 'AmSTeX': 'AMS-TeX', 'AMSTeX': 'AMS-TeX',
         'AmSLaTeX': 'AMS-LaTeX', 'AMSLaTeX': 'AMS-LaTeX', 'eTeX': 'e-TeX', 'plainTeX': 'plain TeX',
         'SLiTeX': 'SliTeX'}
DRESSINGS = set('''textit emph textsl mathit it em sl itshape slshape textbf mathbf bf bfseries
    boldsymbol underline uline textsuperscript textsubscript url mbox hbox textsc textrm textsf
    texttt textup textmd textnormal mathrm mathsf mathtt mathcal mathbb text NoCaseChange
    MakeUppercase MakeLowercase ensuremath nolinkurl path doi IeC protect relax rm sf tt sc
    normalfont upshape scshape small large Large footnotesize tiny huge noopsort href cite
    newline linebreak par hspace vspace'''.split())


# Commands latexcodec leaves as they are.
SYMBOLS = {'textmu': '\u00b5', 'textendash': '\u2013', 'textemdash': '\u2014',
           'textquoteright': '\u2019', 'textquoteleft': '\u2018', 'textdegree': '\u00b0'}


def latex_text(value, macros):
    # BibTeX has no comments inside values: a % there is the character.
    value = re.sub(r'(?<!\\)%', r'\\%', value)
    # Spacing commands are spaces.
    value = re.sub(r'\\[,;:! ]', ' ', value)
    for _ in range(8):  # macros of the file's @preamble, expanded a few levels deep
        expanded = re.sub(r'\\([A-Za-z]+)', lambda m: macros.get(m.group(1), m.group(0)), value)
        if expanded == value:
            break
        value = expanded
    try:
        text = codecs.decode(value, 'ulatex')
    except Exception:
        text = value
    text = re.sub(r'\\(noopsort|cite|hspace|vspace|label|ref|footnote)\s*\{[^{}]*\}', ' ', text)
    text = re.sub(r'\\href\s*\{[^{}]*\}', '', text)

    def command(m):
        name = m.group(1)
        if name in SYMBOLS:
            return SYMBOLS[name]
        if name in LOGOS:
            return LOGOS[name] + ' '
        return ' ' if name in DRESSINGS else ' ' + name + ' '
    text = re.sub(r'\\([A-Za-z]+)\s*', command, text)
    text = re.sub(r'\\(.)', r'\1', text)
    text = text.replace('{', '').replace('}', '').replace('$', '').replace('~', ' ')
    return greek_as_stored(re.sub(r'\s+', ' ', text).strip())


def preamble_macros(preamble):
    macros = {}
    for m in re.finditer(r'\\(?:def|gdef|newcommand\*?|providecommand\*?|renewcommand\*?)\s*'
                         r'\{?\\([A-Za-z]+)\}?\s*(\[0\])?\s*\{([^{}]*)\}', preamble):
        macros.setdefault(m.group(1), m.group(3))
    return macros


BOOK_TYPES = set('''book mvbook booklet manual collection mvcollection proceedings mvproceedings
    reference mvreference thesis phdthesis mastersthesis techreport report unpublished misc online
    software dataset patent standard electronic www'''.split())
PART_TYPES = {'inproceedings', 'conference', 'incollection', 'inreference', 'suppcollection',
              'suppbook'}


def read_bibtex(path):
    import pybtex.errors
    from pybtex.database.input import bibtex
    pybtex.errors.set_strict_mode(False)
    raw = open(path, 'rb').read()
    try:
        text = raw.decode('utf-8-sig')
    except UnicodeDecodeError:
        text = raw.decode('cp1252', errors='replace')
    text = text.replace('\r\n', '\n').replace('\r', '\n')
    # An entry whose key an earlier one has is a record of its own, as a reference manager
    # imports it; pybtex would keep only the first, so the later ones get keys of their own.
    seen = {}

    def unique_key(m):
        key = m.group(2).lower()
        seen[key] = seen.get(key, 0) + 1
        if seen[key] == 1 or m.group(1).lower() in ('string', 'preamble', 'comment'):
            return m.group(0)
        return m.group(0)[:m.start(2) - m.start(0)] + m.group(2) + '-again-%d' % seen[key] + \
            m.group(0)[m.end(2) - m.start(0):]
    text = re.sub(r'(?m)^[ \t]*@[ \t]*(\w+)[ \t]*[{(][ \t]*([^\s,{}()=]+)[ \t]*,', unique_key, text)
    # What pybtex finds wrong with the file it says as warnings, which are not wanted here.
    with pybtex.errors.capture():
        data = bibtex.Parser().parse_string(text)
    macros = preamble_macros(' '.join(data.preamble_list if hasattr(data, 'preamble_list')
                                      else [data.preamble]))
    by_key = {key.lower(): entry for key, entry in data.entries.items()}
    records = {}
    at = 0
    for key, entry in data.entries.items():
        found = re.compile(r'@[ \t]*\w+[ \t]*[{(][ \t\n]*' + re.escape(key) + r'[ \t\n]*[,})]',
                           re.I).search(text, at)
        if not found:
            found = re.compile(r'@[ \t]*\w+[ \t]*[{(][ \t\n]*' + re.escape(key) + r'[ \t\n]*[,})]',
                               re.I).search(text)
        if not found:
            continue
        at = found.end()
        r = Record(text.count('\n', 0, found.start()) + 1)
        fields = {name.lower(): value for name, value in entry.fields.items()}
        parent = by_key.get(fields.get('crossref', '').strip().lower())
        if parent is not None and parent is not entry:
            for name, value in parent.fields.items():
                name = name.lower()
                if name in ('crossref', 'booktitle'):
                    continue
                name = 'booktitle' if name == 'title' else name
                fields.setdefault(name, value)
        persons = entry.persons or (parent.persons if parent is not None else {})

        def get(name):
            return latex_text(fields[name], macros) if name in fields else None
        kind = entry.type.lower()
        known = kind in BOOK_TYPES
        if kind in ('article', 'periodical', 'suppperiodical'):
            kind = 'article'
        elif kind in PART_TYPES or (kind == 'inbook' and 'booktitle' in fields):
            kind = 'part'
        elif 'journal' in fields or 'journaltitle' in fields:
            kind = 'article'
        elif not known and kind != 'inbook' and 'booktitle' in fields:
            kind = 'part'
        else:
            kind = 'book'
        r.title = get('title') or ''
        for person in persons.get('author', []):
            surname = ' '.join(person.prelast_names + person.last_names + person.lineage_names)
            if surname == 'others' and not person.first_names:
                r.more = True
                continue
            r.surnames.append(latex_text(surname, macros))
        order = {'article': ['journal', 'journaltitle'], 'part': ['booktitle', 'maintitle'],
                 'book': ['series', 'journal']}[kind]
        r.journal = next((get(n) for n in order if n in fields), '') or ''
        r.volume = get('volume') or ''
        if kind != 'book' or 'volume' not in fields:
            issue = get('number') if 'number' in fields else get('issue')
            if issue:
                r.issue = issue
        r.pages = pages_form(get('pages'))
        r.year = first_year(get('year') if 'year' in fields else get('date'))
        records[r.line] = r.finish([persons.get('editor'), fields.get('publisher'),
                                    fields.get('institution'), fields.get('school'),
                                    fields.get('organization'), fields.get('keywords'),
                                    fields.get('number'), fields.get('issue')])
    return {line: r for line, r in records.items() if r.keeps}


# ---- CSL JSON: json ----

CSL_BOOKS = set('''book thesis report manuscript pamphlet dataset software standard patent map
    motion_picture musical_score song graphic personal_communication interview legislation bill
    legal_case treaty webpage classic collection document event performance hearing regulation
    periodical'''.split())
CSL_ARTICLES = set('''article-journal article article-magazine article-newspaper paper-conference
    chapter entry entry-dictionary entry-encyclopedia review review-book post post-weblog speech
    broadcast figure'''.split())


def markup_text(value):
    if not isinstance(value, str):
        return str(value) if value is not None else ''
    text = re.sub(r'<[^<>]*>', '', value)
    for entity, c in (('&amp;', '&'), ('&lt;', '<'), ('&gt;', '>'), ('&quot;', '"'),
                      ('&#39;', "'"), ('&apos;', "'"), ('&nbsp;', ' ')):
        text = text.replace(entity, c)
    return greek_as_stored(re.sub(r'\s+', ' ', text).strip())


def csl_items(text):
    """Each item of the file with the line it begins on."""
    decoder = json.JSONDecoder()
    at = len(text) - len(text.lstrip())
    if text[at:at + 1] == '{':
        return [(text.count('\n', 0, at) + 1, decoder.raw_decode(text, at)[0])]
    items = []
    at += 1
    while True:
        while at < len(text) and text[at] in ' \t\n\r,':
            at += 1
        if at >= len(text) or text[at] == ']':
            return items
        item, end = decoder.raw_decode(text, at)
        items.append((text.count('\n', 0, at) + 1, item))
        at = end


def read_csl(path):
    raw = open(path, 'rb').read()
    text = raw.decode('utf-8-sig').replace('\r\n', '\n').replace('\r', '\n')
    records = {}
    for line, item in csl_items(text):
        if not isinstance(item, dict):
            continue
        r = Record(line)
        kind = item.get('type', '')
        book = kind in CSL_BOOKS or (kind not in CSL_ARTICLES and 'container-title' not in item)
        r.title = markup_text(item.get('title'))
        for name in item.get('author', []) or []:
            family = markup_text(name.get('family'))
            if (family or markup_text(name.get('literal'))) in ('others', 'et al', 'et al.'):
                r.more = True  # a program's way of saying there are more
                continue
            literal = markup_text(name.get('literal')) or (
                '' if family else markup_text(name.get('given')))
            if literal and not family:
                r.surnames.append(literal)
                continue
            for particle in ('non-dropping-particle', 'dropping-particle'):
                p = markup_text(name.get(particle))
                if p:
                    family = p + ('' if p[-1] in "'’-" else ' ') + family
            suffix = markup_text(name.get('suffix'))
            if name.get('family'):
                r.surnames.append(family + (' ' + suffix if suffix else ''))
        order = (['collection-title', 'container-title'] if book else
                 ['container-title', 'container-title-short', 'journalAbbreviation'])
        r.journal = next((markup_text(item[n]) for n in order if item.get(n)), '')
        r.volume = markup_text(item.get('volume'))
        r.issue = markup_text(item.get('issue'))
        r.pages = pages_form(markup_text(item.get('page') or item.get('page-first')))
        issued = item.get('issued')
        if isinstance(issued, dict):
            parts = issued.get('date-parts') or [[]]
            year = parts[0][0] if parts and parts[0] else (
                issued.get('raw') or issued.get('literal') or issued.get('season') or '')
            r.year = first_year(str(year))
        elif issued is not None:
            r.year = first_year(str(issued))
        records[line] = r.finish([item.get('editor'), item.get('publisher'),
                                  item.get('keyword'), item.get('issue')])
    return {line: r for line, r in records.items() if r.keeps}


# ---- RIS: a plain tag reader ----

RIS_TAG = re.compile(r'^([A-Z][A-Z0-9])  ?-( (.*))?$')
RIS_BOOKS = set('''BOOK EBOOK EDBOOK THES RPRT UNPB MANSCPT PAMP STAND CTLG GOVDOC CLSWK COMP PAT
    MULTI MAP MUSIC SOUND VIDEO ADVS DATA'''.split())


def read_ris(path):
    raw = open(path, 'rb').read()
    if raw.startswith(b'\xef\xbb\xbf'):
        raw = raw[3:]
    try:
        text = raw.decode('utf-8-sig')
    except UnicodeDecodeError:
        text = raw.decode('cp1252', errors='replace')
    records = {}
    current = None

    def finish(rec):
        tags, line = rec
        kind = tags.get('TY', [''])[0].strip()
        r = Record(line)
        first = lambda *names: next((greek_as_stored(tags[n][0].strip()) for n in names
                                     if n in tags), '')
        r.title = first('TI', 'T1') or (first('BT') if kind in RIS_BOOKS else '')
        for name in tags.get('AU', []) + tags.get('A1', []):
            name = name.strip()
            if name.lower() in ('others', 'et al', 'et al.'):
                r.more = True  # a program's way of saying there are more
            elif name:
                r.surnames.append(greek_as_stored(name.split(',')[0].strip()))
        if kind in RIS_BOOKS:
            order = ['T2', 'T3', 'JF', 'JO', 'JA', 'J2', 'J1'] + ([] if r.title == first('BT')
                                                                  else ['BT'])
        elif kind in ('CHAP', 'ECHAP', 'CONF', 'CPAPER'):
            order = ['T2', 'BT', 'JF', 'JO', 'JA', 'J2', 'J1']
        else:
            order = ['JF', 'JO', 'T2', 'JA', 'J2', 'J1', 'BT']
        r.journal = first(*order)
        r.volume = first('VL')
        r.issue = first('IS')
        sp, ep = first('SP'), first('EP')
        r.pages = pages_form(sp + '-' + ep if sp and ep and '-' not in sp and sp != ep
                             else sp or ep)
        r.year = first_year(first('PY', 'Y1', 'DA'))
        records[line] = r.finish([tags.get('A2'), tags.get('ED'), tags.get('PB'),
                                  tags.get('KW'), tags.get('IS')])

    last = None
    for number, line in enumerate(text.replace('\r\n', '\n').replace('\r', '\n').split('\n'), 1):
        m = RIS_TAG.match(line.rstrip(' \t'))
        if not m:
            if current and last and line.strip():
                current[0][last][-1] += ' ' + line.strip()
            continue
        tag, value = m.group(1), (m.group(3) or '').strip()
        if tag == 'TY':
            if current:
                finish(current)
            current = ({'TY': [value]}, number)
        elif tag == 'ER':
            if current:
                finish(current)
            current = None
        elif current:
            current[0].setdefault(tag, []).append(value)
            last = tag
    if current:
        finish(current)
    return {line: r for line, r in records.items() if r.keeps}


READERS = {'bibtex': read_bibtex, 'csl-json': read_csl, 'ris': read_ris}


# ---- Comparing ----

def same_text(ours, theirs, capacity):
    a, b = normal(ours), normal(theirs)
    if a == b:
        return True
    # Cut at the capacity: at a word, keeping two thirds at least.
    return capacity and len(ours) >= capacity * 2 // 3 and b.startswith(a) and len(theirs) > capacity


def volume_ok(ours, theirs):
    """The reference's volume is the volume with the issue in parentheses; when the two do not
    fit, the volume alone."""
    whole = theirs.volume + ('(' + theirs.issue + ')' if theirs.issue else '')
    if normal(ours) == normal(whole):
        return True
    return len(whole) > CAPACITY['volume'] and (normal(ours) == normal(theirs.volume) or
                                                normal(whole).startswith(normal(ours)))


def compare(ours, theirs):
    """Which fields of two readings of one record agree."""
    if ours is None or theirs is None:
        return {f: False for f in FIELDS}
    cut_authors = ours.more and len(getattr(ours, 'authors_text', '')) >= CAPACITY['authors'] - 30
    count_ok = (len(ours.surnames) == len(theirs.surnames) and ours.more == theirs.more) or (
        ours.more and (len(theirs.surnames) > len(ours.surnames) or theirs.more) and
        (cut_authors or theirs.more))
    first_ok = (not ours.surnames and not theirs.surnames) or (
        bool(ours.surnames) and bool(theirs.surnames) and
        same_text(ours.surnames[0], theirs.surnames[0], CAPACITY['authors']))
    pages_ok = normal(ours.pages) == normal(theirs.pages) or (
        len(theirs.pages) > CAPACITY['pages'] and
        normal(theirs.pages).startswith(normal(ours.pages.split('-')[0])))
    return {
        'title': same_text(ours.title, theirs.title, CAPACITY['title']),
        'first surname': first_ok,
        'author count': count_ok,
        'year': ours.year == theirs.year,
        'journal': same_text(ours.journal, theirs.journal, CAPACITY['journal']),
        'volume': volume_ok(ours.volume, theirs),
        'pages': pages_ok,
    }


def main():
    ours_dir, real_dir = sys.argv[1], sys.argv[2]
    minimum = float(sys.argv[3]) if len(sys.argv) > 3 else 98.0
    failed = False
    verbose = os.environ.get('QUORVEX_REAL_FILES_VERBOSE')
    print('%-9s %5s %7s  ' % ('format', 'files', 'records') +
          '  '.join('%13s' % f for f in FIELDS))
    for fmt in sorted(READERS):
        folder = os.path.join(real_dir, fmt)
        if not os.path.isdir(folder):
            continue
        files = sorted(os.listdir(folder))
        matched = {f: 0 for f in FIELDS}
        total = 0
        for name in files:
            theirs = READERS[fmt](os.path.join(folder, name))
            ours = read_ours(os.path.join(ours_dir, fmt, name + '.tsv'))
            for line in sorted(set(theirs) | set(ours)):
                agreed = compare(ours.get(line), theirs.get(line))
                total += 1
                for f in FIELDS:
                    matched[f] += agreed[f]
                    if verbose and not agreed[f]:
                        o, t = ours.get(line), theirs.get(line)
                        print('  %s:%d %s: ours %r, theirs %r' % (
                            name, line, f, o and vars(o), t and vars(t)), file=sys.stderr)
        shares = {f: 100.0 * matched[f] / total if total else 0.0 for f in FIELDS}
        print('%-9s %5d %7d  ' % (fmt, len(files), total) +
              '  '.join('%12.1f%%' % shares[f] for f in FIELDS))
        failed = failed or total == 0 or any(shares[f] < minimum for f in FIELDS)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
