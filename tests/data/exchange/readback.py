#!/usr/bin/python3
"""Reads a file Quorvex exported with another program's reader and prints what that reader
found, one line per field: the reference's place in the file, the field's letter and its
value, separated by tabs, with names written as Quorvex writes them ("Smith JA").

  readback.py pybtex FILE.bib   through pybtex (Debian's python3-pybtex)
  readback.py mods FILE.xml     MODS XML as bibutils' bib2xml and ris2xml write it
  readback.py pubmed FILE.med   prints the MEDLINE file, read by Biopython's Bio.Medline, as
                                PubMed's XML, which bibutils' med2xml reads
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def initials(given):
    out = ''
    for word in given.replace('-', ' ').replace('.', ' ').split():
        out += word[0].upper()
    return out


def record_name(family, given):
    return (family + ' ' + initials(given)).strip()


def emit(index, letter, value):
    if value:
        print(f'{index}\t{letter}\t{value}')


def pybtex_file(path):
    from pybtex.database import parse_file
    from pybtex.richtext import Text
    bibliography = parse_file(path, bib_format='bibtex')
    for index, entry in enumerate(bibliography.entries.values()):
        def text(name):
            value = entry.fields.get(name, '')
            return Text.from_latex(value).render_as('text') if value else ''
        for role, letter in (('author', 'A'), ('editor', 'E')):
            names = []
            for person in entry.persons.get(role, []):
                family = ' '.join(person.prelast_names + person.last_names +
                                  person.lineage_names)
                given = ' '.join(person.first_names + person.middle_names)
                names.append(record_name(Text.from_latex(family).render_as('text'),
                                         Text.from_latex(given).render_as('text')))
            emit(index, letter, ', '.join(names))
        emit(index, 'T', text('title'))
        emit(index, 'J', text('journal') or text('series'))
        emit(index, 'Y', text('year'))
        volume = text('volume')
        if text('number'):
            volume += '(' + text('number') + ')'
        emit(index, 'V', volume)
        emit(index, 'G', text('pages').replace('--', '-').replace('\u2013', '-'))
        emit(index, 'P', text('publisher'))
        emit(index, 'C', {'article': 'J', 'book': 'B'}.get(entry.type, '?'))


MODS = '{http://www.loc.gov/mods/v3}'


def mods_file(path):
    root = ElementTree.parse(path).getroot()
    for index, mods in enumerate(root.iter(MODS + 'mods')):
        def texts(element, path):
            return [e.text or '' for e in element.findall(path)]
        title = ''.join(texts(mods, MODS + 'titleInfo/' + MODS + 'title'))
        subtitle = ''.join(texts(mods, MODS + 'titleInfo/' + MODS + 'subTitle'))
        emit(index, 'T', title + (': ' + subtitle if subtitle else ''))
        names = {'author': [], 'editor': []}
        for name in mods.findall(MODS + 'name'):
            role = ''.join(texts(name, MODS + 'role/' + MODS + 'roleTerm'))
            parts = name.findall(MODS + 'namePart')
            family = ' '.join(e.text or '' for e in parts if e.get('type') == 'family')
            # A suffix goes with the surname, without its period: "Smith Jr JA".
            family += ''.join(' ' + (e.text or '').rstrip('.') for e in parts
                              if e.get('type') == 'suffix')
            given = ' '.join(e.text or '' for e in parts if e.get('type') == 'given')
            if not family:
                family = ' '.join(texts(name, MODS + 'namePart'))
            if role in names:
                names[role].append(record_name(family, given))
        emit(index, 'A', ', '.join(names['author']))
        emit(index, 'E', ', '.join(names['editor']))
        host = mods.find(MODS + 'relatedItem[@type="host"]')
        if host is not None:
            journals = [t for t in texts(host, MODS + 'titleInfo/' + MODS + 'title') if t]
            emit(index, 'J', journals[0] if journals else '')
        part = mods.find(MODS + 'part')
        if part is None and host is not None:
            part = host.find(MODS + 'part')
        year = mods.find('.//' + MODS + 'dateIssued')
        if year is None and part is not None:
            year = part.find(MODS + 'date')
        emit(index, 'Y', year.text[:4] if year is not None and year.text else '')
        if part is not None:
            details = {d.get('type'): ''.join(texts(d, MODS + 'number'))
                       for d in part.findall(MODS + 'detail')}
            volume = details.get('volume', '')
            if details.get('issue'):
                volume += '(' + details['issue'] + ')'
            emit(index, 'V', volume)
            start = ''.join(texts(part, MODS + 'extent/' + MODS + 'start'))
            end = ''.join(texts(part, MODS + 'extent/' + MODS + 'end'))
            emit(index, 'G', start + ('-' + end if end else ''))
        publisher = mods.find('.//' + MODS + 'publisher')
        emit(index, 'P', publisher.text if publisher is not None else '')


def pubmed_file(path):
    """The records of a MEDLINE file (UTF-8) as a PubmedArticleSet: each tag in the element
    PubMed keeps it in, so that what med2xml makes of it is what the tagged file says."""
    from xml.sax.saxutils import escape
    from Bio import Medline
    with open(path, encoding='utf-8') as handle:
        records = list(Medline.parse(handle))
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<PubmedArticleSet>']
    for number, record in enumerate(records, start=1):
        def element(name, value):
            return f'<{name}>{escape(value)}</{name}>' if value else ''
        # SO is "journal year; volume(issue):pages": the journal as written, not TA's capitals.
        source = record.get('SO', '')
        match = re.match(r'(.*?) (\d{4});', source)
        journal = match.group(1) if match else record.get('TA', '')
        authors = ''
        for name in record.get('AU', []):
            last, _, initials = name.rpartition(' ')
            if not last:
                last, initials = initials, ''
            authors += ('<Author>' + element('LastName', last) + element('Initials', initials) +
                        '</Author>')
        mesh = ''.join('<MeshHeading>' + element('DescriptorName', heading) + '</MeshHeading>'
                       for heading in record.get('MH', []))
        out.append(
            '<PubmedArticle><MedlineCitation>' + element('PMID', str(number)) +
            '<Article><Journal><JournalIssue>' + element('Volume', record.get('VI', '')) +
            element('Issue', record.get('IP', '')) + '<PubDate>' +
            element('Year', record.get('DP', '')[:4]) + '</PubDate></JournalIssue>' +
            element('Title', journal) + element('ISOAbbreviation', journal) + '</Journal>' +
            element('ArticleTitle', record.get('TI', '')) + '<Pagination>' +
            element('MedlinePgn', record.get('PG', '')) + '</Pagination>' +
            ('<AuthorList>' + authors + '</AuthorList>' if authors else '') + '</Article>' +
            '<MedlineJournalInfo>' + element('MedlineTA', journal) + '</MedlineJournalInfo>' +
            ('<MeshHeadingList>' + mesh + '</MeshHeadingList>' if mesh else '') +
            '</MedlineCitation></PubmedArticle>')
    out.append('</PubmedArticleSet>')
    print('\n'.join(out))


if __name__ == '__main__':
    {'pybtex': pybtex_file, 'mods': mods_file,
     'pubmed': pubmed_file}[sys.argv[1]](sys.argv[2])
