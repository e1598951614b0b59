/*
 * Sends a bibliography to a running word processor as macro commands over a DDE conversation, and
 * keeps count of which references arrived. A table per word processor holds the fixed commands,
 * and text is quoted and cut into commands of limited length. SetupWindow prepares DDEML, connect
 * opens the conversation, and the document, reference, line, attribute and text calls all end in
 * send. Each send is booked on the tally of the current reference or, outside one, on around_;
 * CallBack settles asynchronous sends later. endConversation turns the tallies into a delivery
 * result, and close releases what setup made.
 */
#include "output/TDMLClWnd.h"

#include <array>
#include <new>

#include "format/WordProcessorProfile.h"

namespace quorvex {
namespace {

// A word processor's macro language: the fixed commands of the link. Attribute commands are
// indexed by AttributeKind. An empty status or end command means none is sent.
struct Dialect {
  std::string_view startStatus;
  std::string_view start;
  std::array<std::string_view, kAttributeKinds> attribute;
  std::string_view hangingIndent;
  std::string_view newParagraph;
  std::string_view end;
  // When false, lineStart sends the hanging indent once and then not again until firstIndent_ is
  // set anew.
  bool indentEveryLine;
  // At the cursor of the current document: no new document, and the cursor stays where the
  // bibliography ends. (Ami Pro's start is typed at the cursor either way.)
  bool startIsNewDocument;
  std::string_view endAtCursor;
};

// The start command is typed text and opens no document, so startIsNewDocument is false and
// beginDocument sends it at the cursor too.
const Dialect kAmiPro{
    "[StatusBarMsg (\"Please wait. Getting bibliography from Quorvex.\")]",
    "[Type(\"[Enter][Enter][Enter]\")]",
    {"[Underline()]", "[Bold()]", "[Italic()]", "[SpecialEffects(Subscript)]",
     "[SpecialEffects(Superscript)]"},
    "[IndentRest()]",
    "[Type(\"[Enter]\")]",
    "[StatusBarMsg (\"\")]",
    false,
    false,
    "[StatusBarMsg (\"\")]"};

// The normal end command also jumps to the start of the document; the one for the cursor leaves
// that jump out, so the cursor stays behind the bibliography.
const Dialect kWord{
    "[Print \"Please wait. Getting bibliography from Quorvex.\"]",
    "[FileNew .NewTemplate=0]",
    {"[Underline]", "[Bold]", "[Italic]", "[SubScript]", "[SuperScript]"},
    "[HangingIndent]",
    "[InsertPara]",
    "[Print \"Quorvex Bibliography complete!\"][EditGoTo .Destination=\"\\StartOfDoc\"]",
    false,
    true,
    "[Print \"Quorvex Bibliography complete!\"]"};

const Dialect kWordPerfect{
    "",
    "FileNew()",
    {"FontUnderline()", "FontBold()", "FontItalic()", "FontSubscript()", "FontSuperscript()"},
    "ParagraphHangingIndent()",
    "HardReturn()",
    "",
    true,
    true,
    ""};

// Any value other than Ami Pro or Word gets the WordPerfect commands, even one ddeNamesOf does not
// serve. SetupWindow refuses such a value, so no conversation is opened for it.
const Dialect& dialectOf(std::uint8_t wordProcessor) {
  switch (wordProcessor) {
    case WP_AMIPRO: return kAmiPro;
    case WP_WORD: return kWord;
    default: return kWordPerfect;
  }
}

// How a text command is built: the opening, the quoting of one character, the closing, and how
// many quoted characters one command holds.
struct TextCommand {
  std::string_view open;
  std::string_view close;
  // Counted after quoting and without open and close: a quotation mark for Word uses 16 of these
  // characters, not one.
  std::size_t most;
};

TextCommand textCommandOf(std::uint8_t wordProcessor) {
  switch (wordProcessor) {
    case WP_AMIPRO: return {"[Type(\"", "\")]", 500};
    // The command and its terminator fit the 511-byte buffer.
    case WP_WORD: return {"[Insert \"", "\"]", 511 - 1 - 9 - 2};
    default: return {"Type(\"", "\")", 500};
  }
}

// Takes the character by reference because an ordinary one is returned as a view of itself; the
// caller's text must outlive the result. A copy passed by value would leave the view dangling.
std::string_view quoted(std::uint8_t wordProcessor, const char& c) {
  switch (wordProcessor) {
    case WP_AMIPRO:
      if (c == '[') return "[[";
      if (c == '"') return "\"\"[backspace]";
      break;
    case WP_WORD:
      // Closes the string literal, joins the character by its code and opens the literal again:
      // a"b is sent as [Insert "a" + Chr$(34) + "b"].
      if (c == '"') return "\" + Chr$(34) + \"";
      break;
    default:
      if (c == '"') return "\"\"";
      break;
  }
  return std::string_view(&c, 1);
}

// Indexed by error code less kDmlErrorFirst, so the order must follow the DDEML codes.
constexpr std::string_view kErrorTexts[] = {
    "DDE Advise has timed out",
    "Your word processor is too busy for DDE",
    "DDE transaction has timed out",
    "DDEML was not initialized",
    "Incorrect DDEML usage",
    "DDE Execute has timed out",
    "Invalid DDEML parameter",
    "DDE is running out of memory",
    "DDE Memory allocation failed",
    "DDE command not processed by your word processor",
    "Unable to establish DDE with your word processor",
    "DDE Poke transaction timed out",
    "DDEML internal PostMessage() error",
    "DDE reentrancy error",
    "Your word processor has terminated",
    "Internal DDEML error",
    "Request to end DDE Advise transaction timed out",
    "DDEML reports invalid transaction ID",
};
// Catches a missing or extra text at compile time, but not two texts in the wrong order.
static_assert(std::size(kErrorTexts) == kDmlErrorLast - kDmlErrorFirst + 1);

constexpr int kDeclined = 7;  // the answer No of a message box

}  // namespace

// The timeout also decides how delivery is tracked: with TIMEOUT_ASYNC send waits for a later
// completion, while Ami Pro's 10000 makes the call itself wait and its result final.
std::optional<DdeNames> ddeNamesOf(std::uint8_t wordProcessor) {
  switch (wordProcessor) {
    case WP_WORDPERFECT: return DdeNames{"WordPerfect", "Commands", "??", TIMEOUT_ASYNC};
    case WP_WORD: return DdeNames{"WinWord", "System", "??", TIMEOUT_ASYNC};
    case WP_AMIPRO: return DdeNames{"AmiPro", "RemoteControl", "??", 10000};
    default: return std::nullopt;
  }
}

// Empty for a code outside the table; errorCheck then shows the number instead.
std::string_view ddeErrorText(unsigned code) {
  if (code < kDmlErrorFirst || code > kDmlErrorLast) return {};
  return kErrorTexts[code - kDmlErrorFirst];
}

// Fills each command as far as it goes: 1000 plain characters for Word become commands of 499, 499
// and 2. Empty text still gives one command, with nothing between its quotes.
std::vector<std::string> ddeTextCommands(std::uint8_t wordProcessor, std::string_view text) {
  const TextCommand form = textCommandOf(wordProcessor);
  std::vector<std::string> commands;
  std::string body;
  auto flush = [&] {
    std::string command;
    command.reserve(form.open.size() + body.size() + form.close.size());
    command.append(form.open).append(body).append(form.close);
    commands.push_back(std::move(command));
    body.clear();
  };
  for (const char& c : text) {
    const std::string_view piece = quoted(wordProcessor, c);
    // Tested before the piece is added, so a quoted character is never split between two commands,
    // which would break the macro syntax.
    if (body.size() + piece.size() > form.most) flush();
    body.append(piece);
  }
  if (!body.empty() || commands.empty()) flush();
  return commands;
}

TDMLClWnd::TDMLClWnd(OutputState& state, Platform& platform, DdeClient& client)
    : state_(state),
      platform_(platform),
      client_(client),
      wordProcessor_(state.options.wordProcessor()) {
  if (auto names = ddeNamesOf(wordProcessor_)) {
    names_ = *names;
    served_ = true;
  }
  caption_ = "Quorvex->" + std::string(names_.service) + " DDE";
}

TDMLClWnd::TDMLClWnd(OutputState& state, Platform& platform, std::unique_ptr<DdeClient> client)
    : TDMLClWnd(state, platform, *client) {
  // The object itself does not move when its ownership does, so the reference client_ taken above
  // stays valid.
  owned_ = std::move(client);
}

TDMLClWnd::~TDMLClWnd() { close(); }

void TDMLClWnd::tell(std::string_view text, std::string_view caption, BeepKind beep,
                     MessageIcon icon) {
  if (state_.options.beepOption()) platform_.beep(beep);
  platform_.message(text, caption, icon);
}

void TDMLClWnd::setupFailure(std::string_view text) {
  tell(text, caption_, BeepKind::Stop, MessageIcon::Stop);
  setupFailed_ = true;
}

// Does its work once; later calls return the stored outcome. A failure part of the way leaves what
// was already made in place, and close releases it by callbackMade_, initialized_ and the nonzero
// handles.
bool TDMLClWnd::SetupWindow() {
  if (setupDone_) return !setupFailed_;
  setupDone_ = true;
  conversation_ = service_ = topic_ = item_ = 0;
  setupFailed_ = false;
  if (!served_) {
    platform_.message(kNoDdeText, kNoDdeCaption, MessageIcon::Exclamation);
    setupFailed_ = true;
    return false;
  }
  callbackMade_ =
      client_.makeCallback([this](const DdeNotification& n) { return CallBack(n); });
  if (!callbackMade_) {
    setupFailure("Setup of DDE callback failed.");
    return false;
  }
  if (client_.initialize(APPCMD_CLIENTONLY) != DMLERR_NO_ERROR) {
    setupFailure("DDE Initialization failed.");
    return false;
  }
  initialized_ = true;
  service_ = client_.createStringHandle(names_.service);
  topic_ = client_.createStringHandle(names_.topic);
  item_ = client_.createStringHandle(names_.item);
  if (!service_ || !topic_ || !item_) {
    setupFailure("Creation of DDE strings failed.");
    return false;
  }
  return true;
}

// A refused connection is recorded as a setup failure, so a further call on the same object
// returns false at once, without a new message.
bool TDMLClWnd::connect() {
  if (closed_) return false;
  SetupWindow();
  if (setupFailed_) return false;
  // talkedTo_ keeps the handle after conversation_ is zeroed, so that CallBack can still match
  // completions that arrive late.
  conversation_ = talkedTo_ = client_.connect(service_, topic_);
  if (conversation_) {
    setupFailed_ = false;
    open_ = true;
    return true;
  }
  tell("Please start " + std::string(names_.service) +
           " first\n\n(Choose \"Options, WordProcessor\" to change your word processor type)",
       "Quorvex DDE Connection Failed", BeepKind::Exclamation, MessageIcon::Exclamation);
  setupFailed_ = true;
  return false;
}

// Returns true to go on: either no error is pending or the user answered Yes. The error usually
// stems from an earlier send, since command and output ask before they send.
bool TDMLClWnd::errorCheck() {
  const unsigned error = client_.lastError();
  if (error == DMLERR_NO_ERROR) return true;
  std::string_view text = ddeErrorText(error);
  // Declared outside the test because text may become a view of it and is used further down.
  const std::string unknown = "DDE error " + std::to_string(error);
  if (text.empty()) text = unknown;
  if (state_.options.beepOption()) platform_.beep(BeepKind::Stop);
  return platform_.message(std::string(text) + "\n\nDo you wish to continue?",
                           "DDE Error Reported to Quorvex:", MessageIcon::Stop,
                           MessageButtons::YesNo, 1) == MessageAnswer::Yes;
}

TDMLClWnd::Sent TDMLClWnd::send(std::string_view text) {
  // Once the word processor has ended the conversation there is nobody to send to. The user has
  // been told (the disconnect notification, then the pending error); sending on would only
  // bring a refusal and a question for every event of the rest of the run.
  if (!conversation_) {
    current().failed = true;
    return Sent::NoConversation;
  }
  // CF_TEXT data ends with a null character, which has to be part of the bytes sent.
  std::string data(text);
  data.push_back('\0');
  const std::uint32_t done = client_.execute(conversation_, data, CF_TEXT, 0, names_.timeout);
  if (!done) {
    current().failed = true;
    return Sent::Refused;
  }
  if (names_.timeout == TIMEOUT_ASYNC) {
    // In asynchronous mode the result is a transaction id. It is filed under the reference's
    // number counted from 1, with 0 for commands outside any reference: during the third reference
    // the value is 3, meaning references_[2].
    awaiting_[done] = inReference_ ? references_.size() : 0;
    ++current().unconfirmed;
  }
  return Sent::Done;
}

// Returns 0 even when send fails; that failure shows in the tally alone. kDeclined means the user
// chose not to continue.
int TDMLClWnd::command(std::string_view text) {
  if (!errorCheck()) {
    current().failed = true;  // the command is skipped
    return kDeclined;
  }
  send(text);
  return 0;
}

int TDMLClWnd::beginDocument() {
  const Dialect& dialect = dialectOf(wordProcessor_);
  // Reading DDEML's last error resets it, so an error left from before the document does not raise
  // a question at the first command.
  client_.lastError();
  if (!dialect.startStatus.empty()) send(dialect.startStatus);
  if (state_.ddeAtCursor && dialect.startIsNewDocument) return 0;
  return command(dialect.start);
}

void TDMLClWnd::endDocument() {
  const Dialect& dialect = dialectOf(wordProcessor_);
  // Cleared before the send, so a lost end command counts against around_ and not against the last
  // reference.
  inReference_ = false;
  const std::string_view end = state_.ddeAtCursor ? dialect.endAtCursor : dialect.end;
  if (!end.empty()) send(end);
}

// Sends from here on are booked on this new tally, until the next call or endDocument.
void TDMLClWnd::beginReference() {
  references_.emplace_back();
  inReference_ = true;
}

// Call it after the last send, as it closes the conversation; the string handles and DDEML itself
// stay until close.
DdeDelivery TDMLClWnd::endConversation() {
  // Ending it waits for the answers due; their completions still reach the tally.
  if (conversation_) client_.disconnect(conversation_);
  conversation_ = 0;
  // What is still awaited now went with the conversation.
  for (const auto& [transaction, reference] : awaiting_) {
    (reference ? references_[reference - 1] : around_).failed = true;
  }
  awaiting_.clear();
  DdeDelivery delivery;
  delivery.references = static_cast<unsigned>(references_.size());
  for (const Tally& tally : references_) {
    // A reference counts when no send failed and none is unconfirmed. With three references and
    // one refused send, delivered is 2 and whole is false; with no references, whole depends on
    // around_ alone.
    delivery.delivered += !tally.failed && tally.unconfirmed == 0;
  }
  delivery.whole = delivery.delivered == delivery.references && !around_.failed;
  return delivery;
}

int TDMLClWnd::lineStart() {
  const Dialect& dialect = dialectOf(wordProcessor_);
  if (!dialect.indentEveryLine && !firstIndent_) return 0;
  firstIndent_ = false;
  return command(dialect.hangingIndent);
}

int TDMLClWnd::lineEnd() { return command(dialectOf(wordProcessor_).newParagraph); }

int TDMLClWnd::attribute(AttributeKind kind) {
  // A kind outside the table sends nothing and counts as success.
  if (kind < 0 || kind >= kAttributeKinds) return 0;
  return command(dialectOf(wordProcessor_).attribute[kind]);
}

// Asks about a pending error once for the whole text, not per command. Gives -1 when memory runs
// out; after a failed send the remaining commands are dropped, yet the result is 0 and the tally
// holds the failure.
int TDMLClWnd::output(std::string_view text) {
  if (!errorCheck()) {
    current().failed = true;
    return kDeclined;
  }
  std::vector<std::string> commands;
  try {
    commands = ddeTextCommands(wordProcessor_, text);
  } catch (const std::bad_alloc&) {
    current().failed = true;
    return -1;
  }
  for (const std::string& one : commands) {
    const Sent sent = send(one);
    if (sent == Sent::Done) continue;
    // A word processor that ended the conversation during the call has been heard of already
    // (its Disconnect); the rest of a long run would only be refused as well.
    if (sent == Sent::Refused && conversation_) {
      tell("DDE Error in ::output", "Quorvex", BeepKind::Stop, MessageIcon::Stop);
    }
    break;
  }
  return 0;
}

// Undoes setup in reverse: the conversation and string handles belong to the DDEML instance and go
// before uninitialize, and the callback goes last because DDEML may call it until then. closed_ is
// set first, so a repeated call, such as the destructor's, does nothing.
void TDMLClWnd::close() {
  if (closed_) return;
  closed_ = true;
  open_ = false;
  if (conversation_) {
    client_.disconnect(conversation_);
    conversation_ = 0;
  }
  if (initialized_) {
    for (DdeHandle* handle : {&service_, &topic_, &item_}) {
      if (*handle) client_.freeStringHandle(*handle);
      *handle = 0;
    }
    client_.uninitialize();
    initialized_ = false;
  }
  if (callbackMade_) {
    client_.freeCallback();
    callbackMade_ = false;
  }
}

std::uint32_t TDMLClWnd::CallBack(const DdeNotification& notification) {
  switch (notification.type) {
    case DdeNotificationType::XactComplete:
      // Compared with talkedTo_, not conversation_, so an answer still settles its tally after a
      // disconnect. A completion without data marks the tally failed, and later good ones do not
      // clear that.
      if (notification.conversation == talkedTo_ && talkedTo_) {
        if (auto found = awaiting_.find(notification.transaction); found != awaiting_.end()) {
          Tally& tally = found->second ? references_[found->second - 1] : around_;
          --tally.unconfirmed;
          tally.failed = tally.failed || !notification.hasData;
          awaiting_.erase(found);
        }
      }
      if (notification.conversation == conversation_ && conversation_ && !notification.hasData) {
        tell("Word processor reports a FAILED TRANSACTION!", caption_, BeepKind::Stop,
             MessageIcon::Stop);
      }
      return 0;
    case DdeNotificationType::Disconnect:
      tell("Word processor requested a DDE Disconnect.", caption_, BeepKind::Stop,
           MessageIcon::Stop);
      // From here send reports NoConversation, and endConversation and close skip their
      // disconnect. Transactions still awaited stay listed until endConversation counts them as
      // failed.
      conversation_ = 0;
      return 0;
    case DdeNotificationType::Error:
      tell("A DDE error has been reported.", caption_, BeepKind::Stop, MessageIcon::Stop);
      return 0;
    case DdeNotificationType::AdvData:
      // Data is kept and acknowledged only for the live conversation; otherwise the answer is 0
      // and advData_ stays as it was.
      if (notification.conversation != conversation_ || !conversation_) return 0;
      advData_ = notification.data;
      return DDE_FACK;
    case DdeNotificationType::Other: break;
  }
  return 0;
}

}  // namespace quorvex
