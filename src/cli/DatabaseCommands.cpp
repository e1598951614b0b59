// qrvex create, info, add, replace and show: making a database and reading and writing single
// references.
#include <map>
#include <ostream>

#include "cli/CliDatabase.h"
#include "cli/Json.h"
#include "core/CodePage.h"

namespace quorvex {
namespace {

// Shared by the help texts of add and replace. The lengths here are only prose, while the checking
// is left to setFieldFromUtf8, so a changed limit has to be changed here too.
constexpr std::string_view kFieldHelp =
    "Fields, by letter:\n"
    "  T title (222 characters)       A authors (144)     J journal (145)\n"
    "  V volume (13)                  G pages (13)        Y year (4)\n"
    "  C citation type (1: A abstract, B book, J journal)\n"
    "  E editor (69)                  P publisher (143)   K keywords (371)\n"
    "Authors are written last name first, initials last, separated by commas:\n"
    "  A='Smith JA, van der Berg B'\n";

// Reads F=VALUE arguments into record, starting at positional index first.
int assignFields(Invocation& invocation, std::size_t first, ReferenceRecord& record) {
  // Holds the upper-case letters met so far, so that a second value for a field is refused rather
  // than quietly winning over the first.
  std::string given;
  for (std::size_t i = first; i < invocation.positional.size(); ++i) {
    const std::string& arg = invocation.positional[i];
    // The letter must be a single character: "T=" passes with an empty value, while "T" and
    // "Title=x" are refused.
    if (arg.size() < 2 || arg[1] != '=') {
      return invocation.usage("'" + arg + "' is not of the form F=VALUE");
    }
    // The cast to unsigned char keeps a byte above 127 from turning into a negative number on its
    // way to ansiToUpper.
    char letter = static_cast<char>(ansiToUpper(static_cast<unsigned char>(arg[0])));
    if (fieldLetters.find(letter) == std::string_view::npos) {
      return invocation.usage(std::string("unknown field ") + arg[0] +
                              "; the fields are T A J V G Y C E P K");
    }
    // The upper-case letter is compared, so "t=One T=Two" counts as the same field given twice.
    if (given.find(letter) != std::string::npos) {
      return invocation.usage(std::string("the field ") + letter + " is given twice");
    }
    given.push_back(letter);
    // Only the first two characters are cut off, so a value may itself contain '=': "T=a=b" sets
    // the title to "a=b".
    std::string problem = setFieldFromUtf8(record, letter, std::string_view(arg).substr(2));
    // The message holds because runAdd and runReplace write only after kExitOk. The record itself
    // may already carry the fields that came before the bad one, so a caller must drop it on
    // failure.
    if (!problem.empty()) return invocation.fail(problem + "; nothing was written");
  }
  return kExitOk;
}

// Turns the outcome of append or replace into an exit code. ReadOnly covers two situations, and
// damage is asked about first so that the user learns the fault and not merely that writing is
// refused.
int reportWrite(Invocation& invocation, const ReferenceDatabase& database, const Status& result) {
  switch (result.code()) {
    case Status::Code::Ok: return kExitOk;
    case Status::Code::ReadOnly:
      if (database.isDamaged()) {
        return invocation.fail("the database is damaged (" + database.damage() +
                               "); nothing was written");
      }
      return invocation.fail("the database is read-only; nothing was written");
    default: return kExitFailed;  // the database has said why
  }
}

// Reads the reference named by the argument into ref; number is set to it.
int readReference(Invocation& invocation, ReferenceDatabase& database, const std::string& arg,
                  ReferenceRecord& ref, unsigned& number) {
  auto parsed = parseReferenceNumber(arg);
  if (!parsed) return invocation.usage("'" + arg + "' is not a reference number");
  // Set before the range check, so number can hold a value past the end when this fails; callers
  // use it only after kExitOk.
  number = *parsed;
  // References are counted from 1 up to count() inclusive: with 12 references, 12 is read and 13
  // is refused.
  if (number > database.count()) {
    return invocation.fail("there is no reference " + arg + "; the database holds " +
                           std::to_string(database.count()));
  }
  if (!database.read(number, ref).ok()) {
    return invocation.fail("reference " + arg + " cannot be read");
  }
  return kExitOk;
}

int runCreate(Invocation& invocation) {
  const std::string& path = invocation.positional[0];
  ReferenceDatabase database(invocation.platform, invocation.io.fileSystem);
  // The names must be set before anything below asks for them; the reference and key file names
  // are both derived from this one path.
  if (path.empty() || database.setFileNames(path) != 0) return invocation.fail(nameFailure(path));
  FileSystem& files = invocation.io.fileSystem;
  // Both names are tested before either file is created, and --force does not skip this test.
  for (const std::string& name : {database.referenceFileName(), database.keyFileName()}) {
    if (std::string problem = specialFileProblem(files, name); !problem.empty()) {
      return invocation.fail(problem);
    }
  }
  // One existing file of the pair is enough to refuse, so a key file left without its reference
  // file is not overwritten unasked either.
  if (!invocation.has("--force") &&
      (files.exists(database.referenceFileName()) || files.exists(database.keyFileName()))) {
    return invocation.fail(path +
                           " already exists; give --force to replace it with an empty "
                           "database");
  }
  if (database.create() != 0) return invocation.fail("cannot create " + path);
  // Opening the new files again shows that they can be used before success is reported. Only a
  // negative result is a failure here.
  int result = database.open();
  if (result < 0) return invocation.fail(openFailure(result, path));
  return kExitOk;
}

int runInfo(Invocation& invocation) {
  auto database = openDatabase(invocation, invocation.positional[0], Access::Read);
  if (!database) return kExitFailed;
  std::ostream& out = invocation.io.out;
  out << "count: " << database->count() << '\n'
      << "superseded: " << database->supersededCount() << '\n'
      << "read-only: " << (database->isReadOnly() ? "yes" : "no") << '\n'
      << "reference file: " << database->referenceFileName() << '\n'
      << "key file: " << database->keyFileName() << '\n';
  // Damage adds a line but leaves the exit code at kExitOk, so a script has to look for the line
  // itself.
  if (database->isDamaged()) out << "damaged: " << database->damage() << '\n';
  return kExitOk;
}

// Every field is checked before append is called, so a bad last argument leaves the database
// without a new reference. Fields start at positional index 1, after DB; with none given, the
// untouched record goes to append.
int runAdd(Invocation& invocation) {
  auto database = openDatabase(invocation, invocation.positional[0], Access::ReadWrite);
  if (!database) return kExitFailed;
  ReferenceRecord ref;
  if (int status = assignFields(invocation, 1, ref); status != kExitOk) return status;
  const Status written = database->append(ref);
  int status = reportWrite(invocation, *database, written);
  // The number goes to the output only after a successful write, so whatever reads it never gets
  // the number of a reference that was not stored.
  if (status == kExitOk) invocation.io.out << written.number() << '\n';
  return status;
}

// Reads the old reference, changes the given fields in memory and hands the whole record back. For
// "replace DB 7 Y=1999", reference 7 is loaded, only Y is overwritten, and the result is written
// for number 7.
int runReplace(Invocation& invocation) {
  auto database = openDatabase(invocation, invocation.positional[0], Access::ReadWrite);
  if (!database) return kExitFailed;
  ReferenceRecord ref;
  unsigned number = 0;
  if (int status = readReference(invocation, *database, invocation.positional[1], ref, number);
      status != kExitOk) {
    return status;
  }
  // Has to follow readReference, which fills the same record and would otherwise overwrite the new
  // values. Fields start at index 2, after DB and N.
  if (int status = assignFields(invocation, 2, ref); status != kExitOk) return status;
  return reportWrite(invocation, *database, database->replace(number, ref));
}

int runShow(Invocation& invocation) {
  auto database = openDatabase(invocation, invocation.positional[0], Access::Read);
  if (!database) return kExitFailed;
  ReferenceRecord ref;
  unsigned number = 0;
  if (int status = readReference(invocation, *database, invocation.positional[1], ref, number);
      status != kExitOk) {
    return status;
  }
  std::ostream& out = invocation.io.out;
  // N is added at the end because it is shown but is not one of the fields a user can set;
  // ref.text answers for it like for the others.
  std::string letters = std::string(fieldLetters) + "N";
  if (invocation.has("--json")) {
    out << '{';
    for (std::size_t i = 0; i < letters.size(); ++i) {
      // The separator comes before each entry except the first, which leaves no trailing comma.
      // Values are converted to UTF-8 first and then quoted by jsonString.
      out << (i ? ", " : "") << '"' << letters[i]
          << "\": " << jsonString(ansiToUtf8(ref.text(letters[i])));
    }
    out << "}\n";
  } else {
    for (char letter : letters) out << letter << ": " << ansiToUtf8(ref.text(letter)) << '\n';
  }
  return kExitOk;
}

}  // namespace

// The two numbers before each handler bound its positional arguments, with -1 for no upper bound.
// The handlers index positional without checking its size, so a lower minimum here would let them
// read past its end.
void addDatabaseCommands(std::vector<CommandSpec>& commands) {
  commands.push_back({"create",
                      "DB [--force]",
                      "make a new, empty database",
                      "Writes the reference file DB and its key file (DB with its last letter\n"
                      "replaced by k). An existing database is only replaced with --force.\n",
                      {{"--force"}},
                      1,
                      1,
                      runCreate});
  commands.push_back({"info",
                      "DB",
                      "show how many references a database holds",
                      "Prints the lines\n"
                      "  count: N            references in the database\n"
                      "  superseded: N       replacements made so far\n"
                      "  read-only: yes|no   whether either file could only be opened for\n"
                      "                      reading, or the database is damaged\n"
                      "  reference file: NAME\n"
                      "  key file: NAME\n"
                      "and for a damaged database 'damaged: FAULT', the first fault found\n"
                      "('qrvex check' names them all).\n",
                      {},
                      1,
                      1,
                      runInfo});
  // The first literal is wrapped in std::string because two string literals or views cannot be
  // joined with + directly.
  commands.push_back(
      {"add",
       "DB F=VALUE ...",
       "append one reference and print its number",
       std::string("Fields not given stay empty. A value too long for its field,\n"
                   "holding a character Windows-1252 cannot hold, or holding a tab,\n"
                   "a line break or another control character, is refused and\n"
                   "nothing is written.\n\n") +
           std::string(kFieldHelp),
       {},
       1,
       -1,
       runAdd});
  // At least two arguments, since runReplace reads positional[1] before it looks at the fields.
  commands.push_back({"replace",
                      "DB N F=VALUE ...",
                      "write reference N anew with the fields given changed",
                      std::string("The fields not given keep their values; the values given are\n"
                                  "checked as add checks them. The old copy stays in the\n"
                                  "reference file, retired.\n\n") +
                          std::string(kFieldHelp),
                      {},
                      2,
                      -1,
                      runReplace});
  commands.push_back(
      {"show",
       "DB N [--json]",
       "print the fields of reference N",
       "Prints one line 'F: value' for each field in the order T A J V G Y C E P K,\n"
       "then 'N: number'. With --json, one JSON object keyed by the letters.\n",
       {{"--json"}},
       2,
       2,
       runShow});
}

}  // namespace quorvex
