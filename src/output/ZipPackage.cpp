/*
 * Reads, rewrites and builds ZIP packages through libzip. Opening hands libzip callbacks over the
 * caller's file, checks the package's directory once and keeps a map from part name to entry
 * number for later lookups. Reading a part holds its declared sizes against the limits first and
 * the unpacked bytes against the declaration afterwards. Writing has to come last: it points the
 * same callbacks at an output file, lets libzip write the archive there and leaves the package
 * closed. New packages are built in memory and do not use the callbacks.
 */
#include "output/ZipPackage.h"

#include <zip.h>

#include <cstdio>
#include <ctime>
#include <set>

namespace quorvex {

// The package's file for libzip: reads go to the manuscript, writes (when the package is
// written anew) to another file, so the manuscript itself is never touched.
struct ZipPackage::Source {
  // Held by reference, so the caller's file must stay open for as long as the archive may read
  // from it.
  File& in;
  File* out = nullptr;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
  zip_error_t error;

  Source(File& file, std::uint64_t fileSize) : in(file), size(fileSize) { zip_error_init(&error); }
  ~Source() { zip_error_fini(&error); }

  // Keeps the reason in error, where libzip fetches it through ZIP_SOURCE_ERROR after it has seen
  // the -1.
  zip_int64_t fail(int code) {
    zip_error_set(&error, code, 0);
    return -1;
  }

  // libzip takes a plain function and an untyped pointer; the pointer is the Source given to
  // zip_source_function_create.
  static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    return static_cast<Source*>(self)->command(data, length, cmd);
  }

  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN: position = 0; return 0;
      case ZIP_SOURCE_READ: {
        if (position >= size) return 0;
        // Cut to what is left of the file: with size 1000 and position 900, a request for 4096
        // bytes becomes 100, and the next one gets 0, the end of the data.
        length = std::min<zip_uint64_t>(length, size - position);
        // The place is set before each read because position, not the file's own pointer, says
        // where libzip is. It then moves on by the bytes really got, so a short read goes on from
        // the right place.
        if (!in.seek(position)) return fail(ZIP_ER_SEEK);
        std::ptrdiff_t got = in.read(data, static_cast<std::size_t>(length));
        if (got < 0) return fail(ZIP_ER_READ);
        position += static_cast<std::uint64_t>(got);
        return got;
      }
      case ZIP_SOURCE_CLOSE: return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = size;
        // Only fields whose bit is in valid count for libzip; the size is the one thing stated
        // here.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
      }
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&error, data, length);
      // Nothing to free: the Source belongs to the ZipPackage, not to libzip.
      case ZIP_SOURCE_FREE: return 0;
      case ZIP_SOURCE_SEEK: {
        // Works out the target from the offset and origin in data and refuses one outside the
        // file. With size 1000, an offset of -22 from the end gives 978. It fills in error itself,
        // so a plain -1 is enough.
        zip_int64_t at = zip_source_seek_compute_offset(position, size, data, length, &error);
        if (at < 0) return -1;
        position = static_cast<std::uint64_t>(at);
        return 0;
      }
      case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(position);
      case ZIP_SOURCE_BEGIN_WRITE: return out ? 0 : fail(ZIP_ER_RDONLY);
      case ZIP_SOURCE_WRITE:
        if (!out || !out->write(data, static_cast<std::size_t>(length))) return fail(ZIP_ER_WRITE);
        return static_cast<zip_int64_t>(length);
      case ZIP_SOURCE_COMMIT_WRITE: return out && out->commit() ? 0 : fail(ZIP_ER_WRITE);
      // Nothing is undone here; the output is merely left without its commit.
      case ZIP_SOURCE_ROLLBACK_WRITE: return 0;
      case ZIP_SOURCE_SEEK_WRITE: {
        if (!out) return fail(ZIP_ER_RDONLY);
        std::optional<std::uint64_t> end = out->size();
        if (!end) return fail(ZIP_ER_SEEK);
        // Writing has its own position, kept by the output file, apart from the one for reading:
        // while the archive is closed, libzip copies unchanged parts from one file to the other
        // and needs both.
        zip_int64_t at = zip_source_seek_compute_offset(out->position(), *end, data, length,
                                                        &error);
        if (at < 0 || !out->seek(static_cast<std::uint64_t>(at))) return fail(ZIP_ER_SEEK);
        return 0;
      }
      case ZIP_SOURCE_TELL_WRITE:
        return out ? static_cast<zip_int64_t>(out->position()) : fail(ZIP_ER_RDONLY);
      case ZIP_SOURCE_REMOVE: return 0;  // an empty package: the caller's file is dropped anyway
      case ZIP_SOURCE_SUPPORTS:
        // libzip asks for this list when the source is created, before writeTo has set out. The
        // write commands must therefore be in it from the start, or the archive could not be
        // changed later; until out is set, beginning to write fails as read-only.
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
            ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE,
            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE,
            ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
      default: return fail(ZIP_ER_OPNOTSUPP);
    }
  }
};

namespace {

// Whole megabytes, rounded down: 1572864 gives "1 MB", while 1048575 still gives "1048575 bytes".
std::string sizeText(std::uint64_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

// A name that leads out of the folder the package is unpacked in: an absolute name, a drive,
// or a ".." among its folders ("\\" counts as a separator, as some unpackers take it).
bool leadsOutside(std::string_view name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  // Compares whole folder names, so "a..b" passes and "a/.." is caught: the first round takes "a",
  // the second starts at 2 and takes "..". A name ending in a separator makes one last round with
  // an empty piece, for which start may equal the size.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

std::string libzipProblem(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_EXISTS: return "the name of one of its parts is in it twice";
    case ZIP_ER_INCONS:
      return "its parts' records do not agree with one another (a damaged package or a ZIP "
             "bomb)";
    default: break;
  }
  return std::string("it is no readable ZIP package (") + zip_error_strerror(error) + ")";
}

}  // namespace

std::string quotedPartName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  out.append(name);
  out += '"';
  return out;
}

// Adds every part to an archive over a memory buffer, closes it, which is when libzip packs the
// parts and writes the result, and then reads the buffer back into a string. On failure the result
// is empty and problem holds the reason.
std::optional<std::string> packNewPackage(const std::vector<NewPart>& parts, std::string& problem) {
  // The fastest deflate: a bibliography's XML still packs to a fifth of its size, and the time
  // it saves is most of what writing a large document takes.
  constexpr zip_uint32_t kLevel = 1;
  zip_error_t error;
  zip_error_init(&error);
  auto failed = [&](zip_error_t* why) {
    problem = std::string("the package could not be made (") + zip_error_strerror(why) + ")";
    return std::nullopt;
  };
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  if (!archive) {
    // libzip takes over a source only when the open succeeds; after a failure it is still ours to
    // free.
    if (buffer) zip_source_free(buffer);
    std::optional<std::string> none = failed(&error);
    zip_error_fini(&error);
    return none;
  }
  zip_error_fini(&error);
  // Kept after the archive is closed, to be read back.
  zip_source_keep(buffer);
  bool ok = true;
  for (const NewPart& part : parts) {
    // The 0 tells libzip not to free the bytes. It does not copy them either, so parts must stay
    // unchanged until zip_close has read them.
    zip_source_t* data = zip_source_buffer(archive, part.bytes.data(), part.bytes.size(), 0);
    const zip_int64_t index = data ? zip_file_add(archive, part.name.c_str(), data, 0) : -1;
    if (index < 0) {
      if (data) zip_source_free(data);
      ok = false;
      break;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 part.stored ? 0 : kLevel) != 0) {
      ok = false;
      break;
    }
  }
  if (!ok || zip_close(archive) != 0) {
    // The error belongs to the archive, so its text is taken before zip_discard. A failed
    // zip_close leaves the archive open, which is why both kinds of failure end in the discard.
    std::optional<std::string> none = failed(zip_get_error(archive));
    zip_discard(archive);
    zip_source_free(buffer);
    return none;
  }
  std::optional<std::string> bytes;
  if (zip_source_open(buffer) == 0) {
    zip_int64_t size = -1;
    if (zip_source_seek(buffer, 0, SEEK_END) == 0) size = zip_source_tell(buffer);
    if (size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0) {
      bytes.emplace(static_cast<std::size_t>(size), '\0');
      if (zip_source_read(buffer, bytes->data(), static_cast<zip_uint64_t>(size)) != size) {
        bytes.reset();
      }
    }
    // Called for its effect on problem; the result is already empty.
    if (!bytes) failed(zip_source_error(buffer));
    zip_source_close(buffer);
  } else {
    failed(zip_source_error(buffer));
  }
  zip_source_free(buffer);
  return bytes;
}

// The signature of a local file header. A ZIP without entries starts with its end record instead
// and gives false, as does a head shorter than four bytes.
bool startsLikeZip(std::string_view head) { return head.starts_with("PK\x03\x04"); }

// Opens the archive with libzip's consistency checks, then goes through the directory before any
// part is unpacked. Each early return destroys the half-built package, whose destructor discards
// the archive.
std::unique_ptr<ZipPackage> ZipPackage::open(File& file, std::string& problem,
                                             const PackageLimits& limits) {
  std::optional<std::uint64_t> size = file.size();
  if (!size) {
    problem = "it cannot be read";
    return nullptr;
  }
  std::unique_ptr<ZipPackage> package(new ZipPackage);
  package->limits_ = limits;
  package->fileSize_ = *size;
  package->source_ = std::make_unique<Source>(file, *size);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_function_create(&Source::callback, package->source_.get(),
                                                    &error);
  if (source) {
    package->archive_ = zip_open_from_source(source, ZIP_CHECKCONS, &error);
    if (!package->archive_) zip_source_free(source);
  }
  if (!package->archive_) {
    // The text is made before zip_error_fini, which releases what the error holds.
    problem = libzipProblem(&error);
    zip_error_fini(&error);
    return nullptr;
  }
  zip_error_fini(&error);

  const zip_int64_t entries = zip_get_num_entries(package->archive_, 0);
  // The negative case is tested first, as the cast would turn -1 into a huge count.
  if (entries < 0 || static_cast<std::uint64_t>(entries) > limits.entries) {
    problem = "it holds too many parts (" + std::to_string(entries) + ")";
    return nullptr;
  }
  std::uint64_t unpacked = 0;
  std::uint64_t packed = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(entries); ++i) {
    // The name's bytes as they are stored, without conversion, so lookups must use the same bytes.
    const char* raw = zip_get_name(package->archive_, i, ZIP_FL_ENC_RAW);
    zip_stat_t st;
    if (!raw || zip_stat_index(package->archive_, i, ZIP_FL_UNCHANGED, &st) != 0) {
      problem = "its part number " + std::to_string(i + 1) + " cannot be read";
      return nullptr;
    }
    std::string name(raw);
    if (leadsOutside(name)) {
      problem = "the part " + quotedPartName(name) + " lies outside the package";
      return nullptr;
    }
    if (!package->index_.emplace(name, i).second) {
      problem = "the part " + quotedPartName(name) + " is in it twice";
      return nullptr;
    }
    unpacked += st.size;
    packed += st.comp_size;
    if (unpacked > limits.packageSize) {
      problem = "its parts would unpack to more than " + sizeText(limits.packageSize) +
                " (a ZIP bomb)";
      return nullptr;
    }
    // Parts that share no bytes cannot take more room than the file has: two of 600 packed bytes
    // in a file of 1000 must overlap.
    if (packed > *size) {
      problem = "its parts overlap one another (a ZIP bomb)";
      return nullptr;
    }
    package->names_.push_back(std::move(name));
  }
  return package;
}

ZipPackage::~ZipPackage() {
  // Runs before the members are destroyed, which matters because libzip still calls back into
  // source_ while it discards the archive.
  if (archive_) zip_discard(archive_);
}

bool ZipPackage::has(std::string_view name) const { return index_.find(name) != index_.end(); }

// An absent part gives an empty result and leaves problem as it was; a part that is there but
// cannot be read gives an empty result with problem set.
std::optional<std::string> ZipPackage::readIfThere(std::string_view name, std::string& problem) {
  if (!has(name)) return std::nullopt;
  return read(name, problem);
}

std::optional<std::string> ZipPackage::read(std::string_view name, std::string& problem) {
  auto found = index_.find(name);
  if (!archive_ || found == index_.end()) {
    problem = "it has no part " + quotedPartName(name);
    return std::nullopt;
  }
  zip_stat_t st;
  if (zip_stat_index(archive_, found->second, ZIP_FL_UNCHANGED, &st) != 0) {
    problem = "the part " + quotedPartName(name) + " cannot be read";
    return std::nullopt;
  }
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
    problem = "the part " + quotedPartName(name) + " is encrypted";
    return std::nullopt;
  }
  if (st.size > limits_.partSize) {
    problem = "the part " + quotedPartName(name) + " is larger than " + sizeText(limits_.partSize);
    return std::nullopt;
  }
  // read_ grows with each successful read, so reading one part twice counts it twice.
  if (read_ + st.size > limits_.partsSize) {
    problem = "its text parts are larger than " + sizeText(limits_.partsSize) + " together";
    return std::nullopt;
  }
  // Dividing the size keeps the product of ratio and packed size from overflowing, and rounds in
  // the part's favour. With a ratio of 100 and 10 packed bytes, 1099 bytes pass (10 is not above
  // 10) and 1100 are refused. Parts up to ratioFrom are exempt, since small ones may pack very
  // well.
  if (st.size > limits_.ratioFrom && st.size / limits_.ratio > st.comp_size) {
    problem = "the part " + quotedPartName(name) + " unpacks to " +
              std::to_string(st.comp_size ? st.size / st.comp_size : st.size) +
              " times its packed size (a ZIP bomb)";
    return std::nullopt;
  }
  zip_file_t* part = zip_fopen_index(archive_, found->second, 0);
  if (!part) {
    problem = "the part " + quotedPartName(name) + " cannot be unpacked (" +
              zip_error_strerror(zip_get_error(archive_)) + ")";
    return std::nullopt;
  }
  // One byte more than declared tells a part that goes on past its size.
  std::string bytes(static_cast<std::size_t>(st.size) + 1, '\0');
  std::size_t got = 0;
  bool damaged = false;
  // zip_fread may give less than asked for, so it is repeated until the data ends or the buffer is
  // full. A part declared as 10 bytes has room for 11: a right one stops at 10, a longer one
  // reaches 11 and is refused below.
  while (got < bytes.size()) {
    zip_int64_t n = zip_fread(part, bytes.data() + got, bytes.size() - got);
    if (n < 0) damaged = true;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (!damaged && got == st.size) {
    // The checksum is compared at the end of the data.
    char extra;
    damaged = zip_fread(part, &extra, 1) != 0;
  }
  zip_fclose(part);
  if (damaged || got != st.size) {
    problem = "the part " + quotedPartName(name) + " is damaged";
    return std::nullopt;
  }
  bytes.resize(got);
  read_ += got;
  return bytes;
}

// Writes the package to out with the named parts replaced. It can be done once: whether it
// succeeds or fails after the first check, the archive is gone afterwards, and read and writeTo
// then report failure.
bool ZipPackage::writeTo(File& out, const std::map<std::string, std::string>& replaced,
                         std::string& problem) {
  if (!archive_) {
    problem = "the package is closed";
    return false;
  }
  // Must be set before zip_close, which begins to write through the callbacks.
  source_->out = &out;
  bool ok = true;
  for (const auto& [name, bytes] : replaced) {
    auto found = index_.find(name);
    zip_stat_t st;
    if (found == index_.end() ||
        zip_stat_index(archive_, found->second, ZIP_FL_UNCHANGED, &st) != 0) {
      problem = "it has no part " + quotedPartName(name);
      ok = false;
      break;
    }
    // The bytes are not copied, so the strings in replaced must last until zip_close below; until
    // then the change is only noted in the archive.
    zip_source_t* data = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
    if (!data || zip_file_replace(archive_, found->second, data, 0) != 0) {
      // zip_file_replace takes over the source only when it succeeds.
      if (data) zip_source_free(data);
      ok = false;
    } else {
      // The part keeps its time; only its bytes are new.
      ok = zip_set_file_compression(archive_, found->second, ZIP_CM_DEFLATE, 0) == 0;
      if (ok && (st.valid & ZIP_STAT_MTIME)) {
        ok = zip_file_set_mtime(archive_, found->second, st.mtime, 0) == 0;
      }
    }
    if (!ok) {
      problem = std::string("the part ") + quotedPartName(name) + " cannot be replaced (" +
                zip_error_strerror(zip_get_error(archive_)) + ")";
      break;
    }
  }
  if (ok && replaced.empty()) {
    // libzip writes nothing for a package without changes: the copy is made byte for byte.
    std::string block(64 * 1024, '\0');
    ok = source_->in.seek(0);
    // A file of 150000 bytes goes in blocks of 65536, 65536 and 18928. A short read or a failed
    // write ends the loop, and the output is then not committed.
    for (std::uint64_t left = fileSize_; ok && left > 0;) {
      std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      std::ptrdiff_t got = source_->in.read(block.data(), want);
      ok = got == static_cast<std::ptrdiff_t>(want) && out.write(block.data(), want);
      left -= want;
    }
    ok = ok && out.commit();
    if (!ok) problem = "it could not be copied";
  } else if (ok) {
    ok = zip_close(archive_) == 0;
    if (ok) {
      // A successful zip_close has freed the archive, so the pointer is cleared to keep the
      // discard below from freeing it again. After a failure the archive still exists and the
      // discard is needed.
      archive_ = nullptr;
    } else {
      problem = std::string("it could not be written (") +
                zip_error_strerror(zip_get_error(archive_)) + ")";
    }
  }
  if (archive_) zip_discard(archive_);
  archive_ = nullptr;
  // The output file belongs to the caller and may be gone after this call.
  source_->out = nullptr;
  return ok;
}

}  // namespace quorvex
