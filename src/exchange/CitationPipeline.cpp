#include "exchange/CitationPipeline.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

namespace quorvex {
namespace {

// The fields that lose their trailing blanks before a citation is stored.
constexpr std::string_view kTrimmed = "TAJVYGEPK";
// A blank line longer than this is not taken as a place to cut: no file needs one.
constexpr std::size_t kLongestBlankLine = 4096;

void putRaw(std::string& out, const void* data, std::size_t n) {
  out.append(static_cast<const char*>(data), n);
}

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

struct Cut {
  std::size_t at = 0;       // the first byte of the line that is not blank
  std::size_t lineEnd = 0;  // just past that line's line feed
};

// The last place in text to cut: right after a whole blank line (one the line splitter hands on
// as blanks and tabs only, a CR at its end dropped) that a line end comes before, at a line
// whose first character is not blank and whose line end is in text. None when at is 0. Lines end
// in `lineEnd`, LF or, in a file of CR line ends, CR.
Cut lastCut(std::string_view text, char lineEnd) {
  const char* bytes = text.data();
  const std::size_t end = text.size();
  std::size_t lastFeed = end;  // the line end after the line that starts at i + 1
  for (std::size_t i = end; i-- > 0;) {
    if (bytes[i] != lineEnd) continue;
    const std::size_t at = i + 1;
    if (lastFeed < end && at < lastFeed && !isBlankOrTab(bytes[at]) && bytes[at] != '\r') {
      std::size_t j = i;
      if (lineEnd == '\n' && j > 0 && bytes[j - 1] == '\r') --j;
      while (j > 0 && isBlankOrTab(bytes[j - 1]) && i - j <= kLongestBlankLine) --j;
      if (j > 0 && bytes[j - 1] == lineEnd && i - j <= kLongestBlankLine) return {at, lastFeed + 1};
    }
    lastFeed = i;
  }
  return {};
}

}  // namespace

bool CitationRun::Reader::next(ReferenceRecord& ref, std::uint64_t& position,
                               CitationEnd& end) {
  if (at_ == end_) return false;
  std::memcpy(&position, at_, sizeof position);
  at_ += sizeof position;
  end = static_cast<CitationEnd>(*at_++);
  authorsShortened_ = *at_++ != 0;
  ref.clearReference();
  for (char letter : fieldLetters) {
    std::uint16_t n;
    std::memcpy(&n, at_, sizeof n);
    at_ += sizeof n;
    if (n > 0) ref.setText(letter, std::string_view(at_, n));
    at_ += n;
  }
  return true;
}

CitationPipeline::Chain::Chain(MedlineOptions options, std::uint64_t base, bool fileStart,
                               MedlineEncoding encoding)
    : reader(citation, options), base(base), start(encoding) {
  if (!fileStart) reader.startAfterBlankLine(encoding);
  reader.onCitation = [this] {
    std::string& bytes = out->bytes;
    putRaw(bytes, &position, sizeof position);
    bytes.push_back(static_cast<char>(end));
    bytes.push_back(reader.authorsShortened() ? 1 : 0);
    for (char letter : fieldLetters) {
      std::string_view text = citation.text(letter);
      if (kTrimmed.find(letter) != std::string_view::npos) {
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
      }
      const auto length = static_cast<std::uint16_t>(text.size());
      putRaw(bytes, &length, sizeof length);
      bytes.append(text);
    }
  };
}

CitationPipeline::CitationPipeline(Settings settings) : settings_(settings) {
  unsigned threads = static_cast<unsigned>(std::max(settings_.threads, 0));
  if (settings_.threads < 0) {
    const unsigned machine = std::thread::hardware_concurrency();
    threads = std::clamp(machine > 1 ? machine - 1 : 1u, 1u, 6u);
  }
  mostPieces_ = threads + 2;
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the threads there are do the work; with none, next() does it all
    }
  }
}

CitationPipeline::~CitationPipeline() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool CitationPipeline::wantsMore() {
  std::lock_guard<std::mutex> hold(mutex_);
  return pieces_.size() < mostPieces_;
}

std::span<char> CitationPipeline::room(std::size_t n) {
  if (assembling_.size() < assembled_ + n) {
    assembling_.resize(std::max(assembled_ + n, settings_.pieceBytes + n));
  }
  return {assembling_.data() + assembled_, n};
}

void CitationPipeline::added(std::size_t n) {
  // Until the start of the file has told which byte ends its lines, no blank line is known.
  if (!lineEnds_.chosen()) lineEnds_.look(std::string_view(assembling_.data() + assembled_, n));
  assembled_ += n;
  cutPieces();
}

std::shared_ptr<CitationPipeline::Chain> CitationPipeline::newChain(std::uint64_t base,
                                                                    MedlineEncoding encoding) {
  auto chain = std::make_shared<Chain>(settings_.options, base, base == 0, encoding);
  // A chain that starts inside the file reads its lines as the file's start told.
  if (lineEnds_.chosen()) chain->lines.useLineEnd(lineEnds_.lineEnd());
  return chain;
}

// Under the lock.
void CitationPipeline::cut(std::size_t length, bool endsChain, std::uint64_t nextLineEnd,
                           bool fileEnd) {
  auto piece = std::make_shared<Piece>();
  std::string rest;
  if (!spareBuffers_.empty()) {
    rest = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
  }
  const std::size_t left = assembled_ - length;
  if (rest.size() < left) rest.resize(left);
  std::memcpy(rest.data(), assembling_.data() + length, left);
  piece->offset = assemblingOffset_;
  piece->buffer = std::make_shared<std::string>(std::move(assembling_));
  piece->length = length;
  assembling_ = std::move(rest);
  assembled_ = left;
  assemblingOffset_ += length;
  if (nextStartsChain_) lastChain_ = newChain(piece->offset, guess_);
  piece->chain = lastChain_;
  piece->indexInChain = lastChain_->piecesCut++;
  piece->endsChain = endsChain;
  piece->nextLineEnd = nextLineEnd;
  piece->fileEnd = fileEnd;
  piece->lineEnd = lineEnds_.chosen() ? lineEnds_.lineEnd() : 0;
  nextStartsChain_ = endsChain;
  pieces_.push_back(std::move(piece));
}

void CitationPipeline::cutPieces() {
  bool any = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    while (assembled_ >= settings_.pieceBytes) {
      const Cut place = lineEnds_.chosen() ? lastCut(std::string_view(assembling_.data(), assembled_),
                                                     lineEnds_.lineEnd())
                                           : Cut{};
      if (place.at > 0) {
        cut(place.at, true, assemblingOffset_ + place.lineEnd, false);
      } else if (assembled_ >= settings_.longestPiece) {
        cut(assembled_, false, 0, false);
      } else {
        break;
      }
      any = true;
    }
  }
  if (any) changed_.notify_all();
}

void CitationPipeline::endOfFile() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    cut(assembled_, false, 0, true);
  }
  changed_.notify_all();
}

void CitationPipeline::endOfReading() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    cut(assembled_, false, 0, false);
  }
  changed_.notify_all();
}

// Under the lock: the first piece that a thread may read now.
std::shared_ptr<CitationPipeline::Piece> CitationPipeline::takeable() {
  for (const auto& piece : pieces_) {
    if (piece->state == Piece::State::Waiting &&
        piece->chain->piecesDone == piece->indexInChain) {
      return piece;
    }
  }
  return nullptr;
}

void CitationPipeline::work() {
  std::unique_lock<std::mutex> hold(mutex_);
  try {
    for (;;) {
      std::shared_ptr<Piece> piece;
      changed_.wait(hold, [&] { return quit_ || failure_ || (piece = takeable()) != nullptr; });
      if (quit_ || failure_) return;
      readPiece(hold, piece);
    }
  } catch (...) {
    if (!hold.owns_lock()) hold.lock();
    failure_ = std::current_exception();
    changed_.notify_all();
  }
}

// Called with hold locked, which it unlocks while it reads.
void CitationPipeline::readPiece(std::unique_lock<std::mutex>& hold,
                                 const std::shared_ptr<Piece>& piece) {
  piece->state = Piece::State::Reading;
  const std::shared_ptr<Chain> chain = piece->chain;
  const std::shared_ptr<std::string> buffer = piece->buffer;
  const unsigned version = piece->version;
  CitationRun run;
  if (!spareRuns_.empty()) {
    run.bytes = std::move(spareRuns_.back());
    spareRuns_.pop_back();
  }
  hold.unlock();
  chain->out = &run;
  read(*chain, std::string_view(buffer->data(), piece->length), piece->fileEnd, piece->endsChain,
       piece->nextLineEnd, piece->lineEnd);
  hold.lock();
  // A piece that is to be read again in the meantime keeps its new state.
  if (piece->version == version && piece->chain == chain) {
    piece->run = std::move(run);
    piece->endEncoding = chain->reader.encoding();
    if (piece->endEncoding == MedlineEncoding::CodePage437) guess_ = MedlineEncoding::CodePage437;
    piece->state = Piece::State::Done;
    ++chain->piecesDone;
    changed_.notify_all();
  }
}

// Without the lock: fileEnd, endsChain, nextLineEnd and lineEnd never change once the piece is
// cut. A chain that starts inside the file, or whose piece ends before the bytes that told the
// line end, is told it.
void CitationPipeline::read(Chain& chain, std::string_view bytes, bool fileEnd, bool endsChain,
                            std::uint64_t nextLineEnd, char lineEnd) {
  LineSplitter& lines = chain.lines;
  if (lineEnd != 0) lines.useLineEnd(lineEnd);
  lines.feed(bytes);
  for (std::string_view line; lines.next(line);) {
    chain.position = chain.base + lines.position();
    chain.reader.takeLine(line);
  }
  if (fileEnd) {
    if (std::string_view last; lines.finish(last)) {
      chain.end = CitationEnd::LastLine;
      chain.reader.takeLine(last);
    }
    chain.end = CitationEnd::FileEnd;
    chain.reader.endOfFile();
  } else if (endsChain) {
    chain.position = nextLineEnd;
    chain.reader.endBeforeNextLine();
  }
  chain.out = nullptr;
}

// Under the lock, when the piece in front starts a chain in the wrong character set: it and
// every piece after it are read again, in the character set the pieces handed on end in.
void CitationPipeline::readAgainFromFront() {
  std::shared_ptr<Chain> replaced, chain;
  for (const auto& piece : pieces_) {
    if (!chain || piece->chain != replaced) {
      replaced = piece->chain;
      chain = newChain(piece->offset, handedOn_);
    }
    piece->chain = chain;
    piece->indexInChain = chain->piecesCut++;
    ++piece->version;
    piece->state = Piece::State::Waiting;
    piece->run.bytes.clear();
  }
  lastChain_ = pieces_.back()->chain;
  guess_ = handedOn_;
}

bool CitationPipeline::next(CitationRun& run) {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    if (failure_) std::rethrow_exception(failure_);
    if (pieces_.empty()) return false;
    Piece& front = *pieces_.front();
    if (front.state == Piece::State::Done) {
      if (front.indexInChain == 0 && front.chain->start != handedOn_) {
        readAgainFromFront();
        changed_.notify_all();
        continue;
      }
      run = std::move(front.run);
      run.fileEnd = front.fileEnd;
      handedOn_ = front.endEncoding;
      std::shared_ptr<std::string> buffer = std::move(front.buffer);
      pieces_.pop_front();
      // A thread that was reading the piece when it was to be read again may still hold it.
      if (buffer.use_count() == 1 && spareBuffers_.size() < mostPieces_) {
        spareBuffers_.push_back(std::move(*buffer));
      }
      return true;
    }
    if (front.state == Piece::State::Waiting && front.chain->piecesDone == front.indexInChain) {
      // Rather than wait for a thread to come to it.
      const std::shared_ptr<Piece> piece = pieces_.front();
      readPiece(hold, piece);
      continue;
    }
    changed_.wait(hold);
  }
}

void CitationPipeline::giveBack(CitationRun run) {
  run.bytes.clear();
  std::lock_guard<std::mutex> hold(mutex_);
  if (spareRuns_.size() < mostPieces_) spareRuns_.push_back(std::move(run.bytes));
}

}  // namespace quorvex
