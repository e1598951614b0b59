#include "output/ManuscriptCitation.h"

#include "core/CodePage.h"
#include "format/AuthorList.h"

namespace quorvex {
namespace {

using Style = CitationText::Style;

// The text before the last blank of a name; the whole name when it has none, or when it is one
// surname ("World Health Organization", whose last word is no initials).
std::string_view surname(std::string_view name) {
  std::size_t blank = name.rfind(' ');
  return blank == std::string_view::npos || isWholeName(name) ? name : name.substr(0, blank);
}

// The importers' mark of a list that names fewer authors than there are.
bool isEtAl(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name == "et al" || name == "et al.";
}

// The attribute codes of a profile around the text of each run, the text itself in the
// manuscript's characters.
class ProfileMarkup final : public CitationMarkup {
 public:
  enum class Characters { WordPerfect, Dos, Windows };

  ProfileMarkup(WordProcessorProfile profile, Characters characters)
      : profile_(std::move(profile)), characters_(characters) {}

  void append(std::string& out, const CitationText& citation) const override {
    for (const CitationText::Run& run : citation.runs) {
      if (run.style == Style::Bold) out += profile_.boldOn;
      if (run.style == Style::Italic) out += profile_.italicOn;
      switch (characters_) {
        case Characters::WordPerfect: appendWordPerfectText(out, run.text); break;
        case Characters::Dos: appendAnsiAsReadableOem(out, run.text); break;
        case Characters::Windows: out += run.text; break;
      }
      if (run.style == Style::Bold) out += profile_.boldOff;
      if (run.style == Style::Italic) out += profile_.italicOff;
    }
  }

 private:
  WordProcessorProfile profile_;
  Characters characters_;
};

}  // namespace

std::string CitationText::plainText() const {
  std::string text;
  for (const Run& run : runs) text += run.text;
  return text;
}

CitationText authorYearCitation(std::string_view authors, std::string_view year) {
  std::vector<std::string> names = splitNames(authors);
  std::erase_if(names, [](const std::string& name) {
    return name.find_first_not_of(' ') == std::string::npos;
  });
  const std::string tail = ", " + std::string(year);
  // "Smith JA, et al" are three authors or more.
  const std::size_t count =
      names.size() == 2 && isEtAl(names[1]) ? std::size_t{3} : names.size();
  switch (count) {
    case 0: return {{{Style::Plain, tail}}};
    case 1: return {{{Style::Plain, std::string(surname(names[0])) + tail}}};
    case 2:
      return {{{Style::Plain,
                std::string(surname(names[0])) + " and " + std::string(surname(names[1])) + tail}}};
    default:
      return {{{Style::Plain, std::string(surname(names[0])) + ", "},
               {Style::Italic, "et al."},
               {Style::Plain, tail}}};
  }
}

CitationText numberCitation(unsigned position) {
  return {{{Style::Plain, std::to_string(position)}}};
}

CitationText invalidCitation() { return {{{Style::Bold, " *** INVALID REFERENCE NUMBER *** "}}}; }

std::unique_ptr<CitationMarkup> citationMarkupFor(ManuscriptKind kind) {
  using Characters = ProfileMarkup::Characters;
  switch (kind) {
    case ManuscriptKind::WordPerfect:
      // The profile is copied into the markup object, which therefore does not depend on the
      // table's entry afterwards. The lookup result is dereferenced unchecked, so this kind and
      // PC-Write must each keep a profile.
      return std::make_unique<ProfileMarkup>(*profileOf(WP_WORDPERFECT), Characters::WordPerfect);
    case ManuscriptKind::PcWrite:
      return std::make_unique<ProfileMarkup>(*profileOf(WP_PCWRITE), Characters::Dos);
    case ManuscriptKind::AmiPro:
      // No profile of codes: the citation goes in as plain text.
      return std::make_unique<ProfileMarkup>(WordProcessorProfile{}, Characters::Windows);
    case ManuscriptKind::Word:
    case ManuscriptKind::OpenDocument:   // written as XML by PackageManuscript
    case ManuscriptKind::OfficeOpenXml: break;
  }
  // Word and both XML package kinds end here, so a caller has to test for null before appending.
  return nullptr;
}

}  // namespace quorvex
