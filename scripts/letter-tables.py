#!/usr/bin/env python3
# Prints the two letter tables of src/exchange/ImportedText.cpp from Python's Unicode database:
# the nearest Windows-1252 letter of every Latin letter the code page lacks, and the letters a
# base letter and one combining mark make. Run it when Python's Unicode version moves on and
# paste the output over the tables.
import unicodedata as u


def in1252(c):
    try:
        c.encode('cp1252')
        return True
    except UnicodeEncodeError:
        return False


letters = list(range(0xC0, 0x250)) + list(range(0x1E00, 0x1F00))
marks = [0x300, 0x301, 0x302, 0x303, 0x304, 0x306, 0x307, 0x308, 0x30A, 0x30B, 0x30C, 0x323,
         0x326, 0x327, 0x328, 0x331]
fallbacks, compositions = [], []
for cp in letters:
    ch = chr(cp)
    if u.category(ch)[0] != 'L':
        continue
    d = u.normalize('NFD', ch)
    if len(d) == 2 and ord(d[1]) in marks and d[0].isascii():
        compositions.append((d[0], ord(d[1]), cp))
    if in1252(ch) or len(d) < 2:
        continue
    # The letter with as many of its marks as Windows-1252 keeps.
    for k in range(len(d), 0, -1):
        c = u.normalize('NFC', d[:k])
        if len(c) == 1 and in1252(c):
            fallbacks.append((cp, c.encode('cp1252')[0]))
            break


def rows(items, per_row):
    for i in range(0, len(items), per_row):
        print('    ' + ', '.join(items[i:i + per_row]) + ',')


print('constexpr LetterFallback kLetterFallbacks[] = {')
rows([f'{{0x{cp:04X}, 0x{b:02X}}}' for cp, b in fallbacks], 6)
print('};')
print()
print('constexpr Composition kCompositions[] = {')
rows([f"{{'{b}', 0x{m:03X}, 0x{cp:04X}}}" for b, m, cp in sorted(compositions)], 5)
print('};')
