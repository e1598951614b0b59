// The link to a running word processor for one bibliography run: it opens a conversation with
// WordPerfect, Word or Ami Pro through the DDE client and turns every output event of the
// formatting engine into a command of that word processor's macro language, sent as an execute
// transaction. It reports the library's errors and notifications to the user in message boxes
// captioned "Quorvex->SERVICE DDE".
//
// Typical use, by the bibliography run:
//
//   TDMLClWnd link(state, platform, client);   // for state.options.wordProcessor()
//   if (!link.connect()) { ...; link.close(); return; }
//   link.beginDocument();
//   ... for each reference: link.beginReference(), then the engine's events ...
//   link.endDocument();
//   DdeDelivery delivered = link.endConversation();
//   link.close();
//
// The link keeps count of what the word processor carried out: a synchronous command when it
// returns, an asynchronous one when its completion comes with data. A refused, skipped, failed
// or lost command leaves its reference (or the bibliography around them) incomplete.
//
// There is one link at a time. Operations that send a command give 7 when the user declined to
// go on at the error question, 0 otherwise; output() gives -1 when it has no memory for its
// command.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "output/DdeDestination.h"
#include "output/OutputState.h"
#include "platform/DdeClient.h"
#include "platform/Platform.h"

namespace quorvex {

// The service, topic and item of a word processor's DDE server and the time-out of its
// transactions (TIMEOUT_ASYNC: asynchronous).
struct DdeNames {
  std::string_view service;
  std::string_view topic;
  std::string_view item;
  std::uint32_t timeout;
};
// WordPerfect, Word and Ami Pro; nullopt for PC-Write, which has no DDE server.
std::optional<DdeNames> ddeNamesOf(std::uint8_t wordProcessor);

// What the user is told when DDE is chosen with PC-Write.
inline constexpr std::string_view kNoDdeText =
    "PC-Write cannot take a bibliography over DDE.\nChoose WordPerfect, Word or Ami Pro as the "
    "word processor (Options, Word Processor), or write a word processor file.";
inline constexpr std::string_view kNoDdeCaption = "DDE with Word Processor";

// The text of a library error code; empty for anything that is not one.
std::string_view ddeErrorText(unsigned code);

// The commands that type `text` (Windows-1252) into the word processor: the text quoted for its
// dialect and cut into as many text commands as needed, so that no command holds more than the
// word processor takes (500 quoted characters for WordPerfect and Ami Pro; 511 bytes with the
// terminator for Word), and no quoted character is cut in two.
std::vector<std::string> ddeTextCommands(std::uint8_t wordProcessor, std::string_view text);

class TDMLClWnd final : public DdeDestination {
 public:
  // Builds the link for state.options.wordProcessor(); nothing is set up yet. The first form
  // uses a client that outlives the link, the second keeps its client.
  TDMLClWnd(OutputState& state, Platform& platform, DdeClient& client);
  TDMLClWnd(OutputState& state, Platform& platform, std::unique_ptr<DdeClient> client);
  ~TDMLClWnd() override;
  TDMLClWnd(const TDMLClWnd&) = delete;
  TDMLClWnd& operator=(const TDMLClWnd&) = delete;

  // "Quorvex->SERVICE DDE", the title of the link's own message boxes.
  const std::string& caption() const { return caption_; }
  const DdeNames& names() const { return names_; }

  // Sets the library up: the callback, the instance, the three string handles. False when any
  // of it failed; the user has been told, and connect() then fails.
  bool SetupWindow();

  // Sets up (once) and opens the conversation; false when either fails (the user has been told).
  bool connect() override;
  bool isOpen() const override { return open_; }
  // The start of the bibliography: the status line, then the new document (none when
  // state.ddeAtCursor asks for the cursor of the current document).
  int beginDocument();
  // The end of the bibliography, sent without the error check.
  void endDocument();
  void beginBibliography() override { beginDocument(); }
  void endBibliography() override { endDocument(); }
  void beginReference() override;
  DdeDelivery endConversation() override;
  // Ends the conversation and releases the library; the link can then only be destroyed.
  void close() override;

  // The commands of the engine's events.
  int lineStart();
  int lineEnd();
  int attribute(AttributeKind kind);
  // One text run (Windows-1252) as text commands.
  int output(std::string_view text);

  void beginPage(int) override {}
  void beginLine() override { lineStart(); }
  void writeRun(std::string_view text) override { output(text); }
  void toggleAttribute(AttributeKind kind) override { attribute(kind); }
  void endLine() override { lineEnd(); }

  // The library's notifications.
  std::uint32_t CallBack(const DdeNotification& notification);

  bool setupFailed() const { return setupFailed_; }
  DdeHandle conversation() const { return conversation_; }

 private:
  enum class Sent { Done, Refused, NoConversation };
  // What became of the commands of one reference, or of those around the references.
  struct Tally {
    std::size_t unconfirmed = 0;  // asynchronous commands whose completion has not come
    bool failed = false;          // a command refused, skipped, failed or never sent
  };
  Tally& current() { return inReference_ ? references_.back() : around_; }

  // Asks the library for a pending error and, when there is one, the user whether to go on.
  bool errorCheck();
  // A command operation: the error check, then the command; 7 when the user declined.
  int command(std::string_view text);
  Sent send(std::string_view text);
  void tell(std::string_view text, std::string_view caption, BeepKind beep, MessageIcon icon);
  void setupFailure(std::string_view text);

  OutputState& state_;
  Platform& platform_;
  std::unique_ptr<DdeClient> owned_;
  DdeClient& client_;
  std::uint8_t wordProcessor_;
  DdeNames names_{};
  bool served_ = false;  // a word processor with a DDE server
  std::string caption_;

  bool callbackMade_ = false;
  bool initialized_ = false;
  DdeHandle service_ = 0, topic_ = 0, item_ = 0;
  DdeHandle conversation_ = 0;
  bool setupDone_ = false;
  bool setupFailed_ = false;
  bool firstIndent_ = true;
  bool open_ = false;
  bool closed_ = false;
  std::string advData_;
  DdeHandle talkedTo_ = 0;  // the conversation the commands went to
  std::vector<Tally> references_;
  Tally around_;
  bool inReference_ = false;
  // Asynchronous transactions on their way: the reference they belong to, counted from 1 (0:
  // around the references).
  std::unordered_map<std::uint32_t, std::size_t> awaiting_;
};

}  // namespace quorvex
