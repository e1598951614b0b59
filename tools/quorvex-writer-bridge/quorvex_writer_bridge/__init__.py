"""quorvex-writer-bridge: LibreOffice Writer as the word processor of Quorvex's DDE link.

The bridge owns the bus names of the three word processors Quorvex can type a bibliography
into (WordPerfect, Word and Ami Pro) on the user's session bus, reads the commands of each
one's macro language as Quorvex sends them, and carries them out in a Writer document through
LibreOffice's UNO interface. It knows only the commands Quorvex sends; anything else is refused
as not processed, and nothing is ever evaluated or run as a macro.
"""
