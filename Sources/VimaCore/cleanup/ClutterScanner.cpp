#include "cleanup/ClutterScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

#include "base/CryptoCalls.h"
#include "base/Text.h"
#include "base/ParallelFor.h"
#include "base/ReadBuffer.h"
#include "base/ThreadPool.h"
#include "cleanup/TreeWalk.h"
#include "base/FileIO.h"
#include "cleanup/ScanSupport.h"
#include "foundation/Localization.h"
#include "foundation/SafetyGuard.h"
#include "base/StopFlag.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t chunkBytes = 1048576;
constexpr std::int64_t headBytes = 1048576;
// Read from each end of a file before any digest: most same-sized files that
// differ at all already differ there, and two small reads cost far less than
// a MiB of hashing.
constexpr std::int64_t probeBytes = 4096;
// What the two probes of a file cost when they wait on the disk, as bytes
// read from memory in the same time.
constexpr std::int64_t probeWaitBytes = 524288;
// A byte-for-byte comparison reads its files in steps small enough that both
// buffers stay in the processor's cache between the read and the compare.
constexpr std::int64_t compareBytes = 262144;
// The search hashes in steps of two of those: the digest of a whole file, or
// of its first MiB, does not depend on the step.
constexpr std::int64_t bufferBytes = 2 * compareBytes;
static_assert(headBytes % bufferBytes == 0 && 2 * probeBytes <= bufferBytes);
// A comparison holds every file it compares open; this bounds the descriptors
// that all workers together hold.
constexpr std::size_t followersPerTask = 16;

constexpr std::string_view duplicatesId = "duplicates";
constexpr std::string_view duplicatesTitleEn = "Duplicates";
constexpr std::string_view duplicatesTitleKo = "중복 파일";
constexpr std::string_view duplicatesDetailEn =
    "Files that are exactly the same. One copy of each stays, chosen by the copy number, name length, "
    "age and place.";
constexpr std::string_view duplicatesDetailKo = "내용이 완전히 같은 파일입니다. 사본 번호, 이름 길이, 날짜, 위치로 고른 하나는 남깁니다.";
constexpr std::string_view keeperEn = "The copy to keep";
constexpr std::string_view keeperKo = "남길 사본";

// Paths in these places lose the keeper choice against copies elsewhere.
constexpr std::string_view photoLibraryMark = ".photoslibrary/";
constexpr std::string_view downloadsMark = "/Downloads/";

using Date = ClutterScanner::Date;


std::string lowercaseExtension(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return Text::lowercased(name.substr(dot + 1));
}

// A running SHA-256 whose digest can be taken without ending it; never ok
// when libcrypto cannot be loaded.
class Sha256 {
public:
    Sha256() : crypto_(cryptoCalls()), ctx_(crypto_ ? crypto_->mdCtxNew() : nullptr) {
        ok_ = ctx_ && crypto_->digestInitEx(ctx_, crypto_->sha256(), nullptr) == 1;
    }
    ~Sha256() {
        if (crypto_) crypto_->mdCtxFree(ctx_);
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const char* data, std::size_t count) {
        ok_ = ok_ && crypto_->digestUpdate(ctx_, data, count) == 1;
    }

    std::optional<std::string> hex() const {
        if (!ok_) return std::nullopt;
        EVP_MD_CTX* copy = crypto_->mdCtxNew();
        unsigned char out[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        bool done =
            copy && crypto_->mdCtxCopyEx(copy, ctx_) == 1 && crypto_->digestFinalEx(copy, out, &length) == 1;
        crypto_->mdCtxFree(copy);
        if (!done) return std::nullopt;
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(length * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text += digits[out[i] >> 4];
            text += digits[out[i] & 0xf];
        }
        return text;
    }

private:
    const CryptoCalls* crypto_;
    EVP_MD_CTX* ctx_;
    bool ok_ = false;
};

// A file opened for reading. O_NONBLOCK: a path that became a pipe since the
// walk fails its reads instead of hanging the search.
class Reader {
public:
    explicit Reader(const std::string& file) : fd_(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    void adviseSequential() const { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }
    // Starts reading a range that is wanted next without waiting for it.
    void adviseSoon(std::int64_t offset, std::int64_t count) const {
        ::posix_fadvise(fd_, offset, count, POSIX_FADV_WILLNEED);
    }

    // Up to `count` bytes from `offset`; 0 at the end, -1 on an error.
    ssize_t readAt(char* buffer, std::size_t count, std::int64_t offset) const {
        for (;;) {
            ssize_t n = ::pread(fd_, buffer, count, offset);
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    // `count` bytes from `offset`, fewer only at the end; -1 on an error.
    ssize_t readBlock(char* buffer, std::size_t count, std::int64_t offset) const {
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = readAt(buffer + done, count - done, offset + static_cast<std::int64_t>(done));
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return static_cast<ssize_t>(done);
    }

    bool readFully(char* buffer, std::size_t count, std::int64_t offset) const {
        return readBlock(buffer, count, offset) == static_cast<ssize_t>(count);
    }

private:
    int fd_;
};

// A worker's read buffer, made when first used and kept for a whole search,
// its pages all in place at once: one fault per page of sixteen fresh
// buffers cost more than the reads of a search over a few hundred files.
class Buffer {
public:
    char* data() {
        if (!bytes_) bytes_ = std::make_unique<ReadBuffer>(static_cast<std::size_t>(bufferBytes));
        return bytes_->data();
    }

private:
    std::unique_ptr<ReadBuffer> bytes_;
};

// Hashes chunks of up to `chunk` bytes from `offset` on until the end of the
// file or, with a limit, until the chunk that reaches it. Returns the new
// offset, or nothing when a read fails.
std::optional<std::int64_t> hashFrom(const Reader& reader, Sha256& hash, std::int64_t offset,
                                     std::optional<std::int64_t> limit, char* buffer, std::int64_t chunk) {
    for (;;) {
        ssize_t n = reader.readAt(buffer, static_cast<std::size_t>(chunk), offset);
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        hash.update(buffer, static_cast<std::size_t>(n));
        offset += n;
        if (limit && offset >= *limit) break;
    }
    return offset;
}

enum class Match { same, differs, unreadable };

// One file of the duplicates search that shares its size with another.
struct Candidate {
    std::size_t file = 0;  // index among the found files
    std::int64_t bytes = 0;
    std::string key;       // what the current stage compares
    bool failed = false;   // could not be read as needed: joins no group
    std::unique_ptr<Sha256> hash;
    std::int64_t hashed = 0;
};

using Groups = std::vector<std::vector<std::size_t>>;

// Splits each group by the members' keys; failed members and groups of one drop out.
Groups refine(const Groups& groups, const std::vector<Candidate>& candidates) {
    Groups result;
    for (const auto& group : groups) {
        std::map<std::string_view, std::vector<std::size_t>> byKey;
        for (std::size_t c : group) {
            if (!candidates[c].failed) byKey[candidates[c].key].push_back(c);
        }
        for (auto& [key, members] : byKey) {
            if (members.size() > 1) result.push_back(std::move(members));
        }
    }
    return result;
}

std::vector<std::size_t> members(const Groups& groups) {
    std::vector<std::size_t> all;
    for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
    return all;
}

struct KeeperRank {
    std::int64_t copy = 0;
    std::size_t nameLength = 0;
    std::optional<Date> modified;
    bool inPhotoLibrary = false;
    bool inDownloads = false;
    std::size_t depth = 0;
    std::string normalized;
};

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// ICU's character iterator and normaliser, made when a non-ASCII name first
// needs them: most names are ASCII, and loading ICU's data from the disk is
// most of a short search's time after a cold start.
class Unicode {
public:
    icu::BreakIterator* characters() {
        load();
        return characters_.get();
    }
    const icu::Normalizer2* nfc() {
        load();
        return nfc_;
    }

private:
    bool loaded_ = false;
    std::unique_ptr<icu::BreakIterator> characters_;
    const icu::Normalizer2* nfc_ = nullptr;

    void load() {
        if (loaded_) return;
        loaded_ = true;
        UErrorCode status = U_ZERO_ERROR;
        characters_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) characters_.reset();
        status = U_ZERO_ERROR;
        nfc_ = icu::Normalizer2::getNFCInstance(status);
        if (U_FAILURE(status)) nfc_ = nullptr;
    }
};

// The user-perceived characters of a text; code points when ICU cannot say.
std::size_t perceivedLength(Unicode& icuData, const std::string& text) {
    // In ASCII only a CR LF pair makes one character of two.
    if (isAscii(text)) {
        std::size_t pairs = 0;
        for (std::size_t i = 1; i < text.size(); ++i) pairs += text[i - 1] == '\r' && text[i] == '\n';
        return text.size() - pairs;
    }
    icu::BreakIterator* characters = icuData.characters();
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    if (!characters) return static_cast<std::size_t>(unicode.countChar32());
    characters->setText(unicode);
    std::size_t count = 0;
    while (characters->next() != icu::BreakIterator::DONE) ++count;
    return count;
}

std::string canonical(Unicode& icuData, const std::string& text) {
    // ASCII is its own composed form.
    if (isAscii(text)) return text;
    const icu::Normalizer2* nfc = icuData.nfc();
    if (!nfc) return text;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString normalized = nfc->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string out;
    normalized.toUTF8String(out);
    return out;
}

// a before b at the first rule that tells them apart.
bool keepsBefore(const KeeperRank& a, const KeeperRank& b) {
    if (a.copy != b.copy) return a.copy < b.copy;
    if (a.nameLength != b.nameLength) return a.nameLength < b.nameLength;
    if (a.modified != b.modified) {
        if (!a.modified || !b.modified) return a.modified.has_value();  // no date loses
        return *a.modified < *b.modified;
    }
    if (a.inPhotoLibrary != b.inPhotoLibrary) return !a.inPhotoLibrary;
    if (a.inDownloads != b.inDownloads) return !a.inDownloads;
    if (a.depth != b.depth) return a.depth < b.depth;
    return a.normalized < b.normalized;  // UTF-8 byte order is code point order
}

}  // namespace

const std::array<std::string_view, 6> ClutterScanner::folders = {"Documents", "Desktop", "Downloads",
                                                                  "Pictures",  "Movies",  "Music"};

ClutterScanner::ClutterScanner(fs::path home, std::set<std::string> leaveOut)
    : home(std::move(home)), leaveOut(std::move(leaveOut)) {}

namespace {

// A found file as the walk meets it: the path stays text, since a path
// object takes its text apart into components at once, and the duplicates
// search needs no more than the text of most of what it finds.
struct WalkedFile {
    std::string path;
    std::int64_t bytes = 0;
    std::optional<Date> modified;
};

std::vector<WalkedFile> walkClutter(const ClutterScanner& scanner, std::int64_t minBytes,
                                    const std::optional<std::set<std::string>>& exts, bool* partial) {
    auto stopped = [&] { return scanner.stop && scanner.stop->stopped(); };
    const SafetyGuard guard(scanner.home, {});
    std::vector<fs::path> roots;
    for (std::string_view folder : ClutterScanner::folders) {
        if (scanner.leaveOut.contains(std::string(folder))) continue;
        // The walk follows no link below the folder, so one look at the way
        // to it judges every file it would find.
        if (guard.reachedThroughLink(scanner.home / folder / "")) {
            if (partial && ScanSupport::exists(scanner.home / folder)) *partial = true;
            continue;
        }
        roots.push_back(scanner.home / folder);
    }
    TreeWalk::Options options;
    options.brief = true;
    // Only regular files can be found: the others, and files whose name has
    // none of the extensions, are passed over without a look.
    options.wanted = [&](std::string_view name, mode_t type) {
        return (type == 0 || type == S_IFREG) && (!exts || exts->contains(lowercaseExtension(name)));
    };
    // The folders are walked as one.
    return TreeWalk::collect<WalkedFile>(
        roots,
        [&](const TreeWalk::Entry& entry, std::vector<WalkedFile>& out) {
            if (stopped()) return false;
            if (!S_ISREG(entry.st.st_mode) || entry.st.st_size < minBytes) return true;
            if (exts && !exts->contains(lowercaseExtension(entry.name))) return true;
            out.push_back({entry.path, static_cast<std::int64_t>(entry.st.st_size), FileIO::date(entry.st.st_mtim)});
            return true;
        },
        options);
}

}  // namespace

std::vector<ClutterScanner::FoundFile> ClutterScanner::files(std::int64_t minBytes,
                                                             const std::optional<std::set<std::string>>& exts,
                                                             bool* partial) const {
    std::vector<WalkedFile> walked = walkClutter(*this, minBytes, exts, partial);
    std::vector<FoundFile> found;
    found.reserve(walked.size());
    for (auto& file : walked) found.push_back({fs::path(std::move(file.path)), file.bytes, file.modified});
    return found;
}

std::optional<std::string> ClutterScanner::digest(const fs::path& file, std::optional<std::int64_t> limit) {
    Reader reader(file.string());
    if (!reader.isOpen()) return std::nullopt;
    Sha256 hash;
    std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(chunkBytes)]);
    if (!hashFrom(reader, hash, 0, limit, buffer.get(), chunkBytes)) return std::nullopt;
    return hash.hex();
}

std::int64_t ClutterScanner::copyNumber(const std::string& path) {
    std::string name = fs::path(path).filename().string();
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    std::string_view rest = name;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    auto trailingDigits = [&](std::string_view text) {
        std::size_t n = 0;
        while (n < text.size() && isDigit(text[text.size() - 1 - n])) ++n;
        return text.substr(text.size() - n);
    };

    std::string_view digits;
    bool matched = false;
    if (rest.ends_with(')')) {
        // " (digits)" at the end
        std::string_view inner = trailingDigits(rest.substr(0, rest.size() - 1));
        std::string_view before = rest.substr(0, rest.size() - 1 - inner.size());
        if (!inner.empty() && before.ends_with(" (")) {
            matched = true;
            digits = inner;
        }
    } else if (rest.ends_with(" copy")) {
        matched = true;
    } else {
        // " copy digits" at the end
        std::string_view number = trailingDigits(rest);
        if (!number.empty() && rest.substr(0, rest.size() - number.size()).ends_with(" copy ")) {
            matched = true;
            digits = number;
        }
    }
    if (!matched) return 0;
    if (digits.empty()) return 1;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value < 2) return 1;
    return value;
}

std::size_t ClutterScanner::keeper(const std::vector<std::string>& paths, const std::vector<std::optional<Date>>& modified) {
    Unicode icuData;
    std::vector<KeeperRank> ranks;
    ranks.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        ranks.push_back({copyNumber(path), perceivedLength(icuData, fs::path(path).filename().string()),
                         i < modified.size() ? modified[i] : std::nullopt,
                         path.find(photoLibraryMark) != std::string::npos,
                         path.find(downloadsMark) != std::string::npos, FileIO::componentCount(path), canonical(icuData, path)});
    }
    std::vector<std::size_t> order(paths.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keepsBefore(ranks[a], ranks[b]); });
    return order.empty() ? 0 : order.front();
}

CacheCategory ClutterScanner::duplicates(std::int64_t minBytes) const {
    CacheCategory category;
    category.id = std::string(duplicatesId);
    category.title = T(duplicatesTitleEn, duplicatesTitleKo);
    category.detail = T(duplicatesDetailEn, duplicatesDetailKo);

    const std::vector<WalkedFile> found = walkClutter(*this, minBytes, std::nullopt, &category.unreadable);
    auto stopped = [&] { return stop && stop->stopped(); };

    // Only a file that shares its size with another is ever opened. The
    // files in order of size, each size's in walk order: most sizes occur
    // once, and a table of them would cost an allocation each.
    std::vector<std::size_t> bySize(found.size());
    std::iota(bySize.begin(), bySize.end(), std::size_t(0));
    std::stable_sort(bySize.begin(), bySize.end(),
                     [&](std::size_t a, std::size_t b) { return found[a].bytes < found[b].bytes; });
    std::vector<Candidate> candidates;
    Groups groups;
    for (std::size_t from = 0, to = 0; from < bySize.size(); from = to) {
        const std::int64_t bytes = found[bySize[from]].bytes;
        for (to = from + 1; to < bySize.size() && found[bySize[to]].bytes == bytes;) ++to;
        if (to - from < 2) continue;
        std::vector<std::size_t> group;
        for (std::size_t i = from; i < to; ++i) {
            group.push_back(candidates.size());
            candidates.push_back({bySize[i], bytes, {}, false, nullptr, 0});
        }
        groups.push_back(std::move(group));
    }

    // Most of what follows waits on the disk when the files are not in
    // memory yet: more readers than cores keep more reads in flight.
    const std::size_t readers = ThreadPool::capacity();
    std::vector<Buffer> buffers(ParallelFor::workers(std::numeric_limits<std::size_t>::max(), 0, readers));
    // Threads for reading `bytes`: waking one costs about what reading a few
    // MiB from memory does, so a small stage runs on the calling thread
    // alone and a large one on every reader.
    auto threadsFor = [&](std::int64_t bytes) {
        constexpr std::int64_t bytesPerThread = 8 * 1048576;
        return static_cast<std::size_t>(
            std::clamp<std::int64_t>(bytes / bytesPerThread, 1, static_cast<std::int64_t>(buffers.size())));
    };
    // Runs `step` for the given candidates, largest first so that one big
    // file does not finish alone at the end; `reads` tells how many bytes
    // the step reads of a candidate.
    auto forEach = [&](std::vector<std::size_t> work, const std::function<void(Candidate&, Buffer&)>& step,
                       const std::function<std::int64_t(const Candidate&)>& reads) {
        std::stable_sort(work.begin(), work.end(),
                         [&](std::size_t a, std::size_t b) { return candidates[a].bytes > candidates[b].bytes; });
        std::int64_t bytes = 0;
        for (std::size_t c : work) bytes += reads(candidates[c]);
        const std::size_t threads = threadsFor(bytes);
        ParallelFor::run(
            work.size(),
            [&](std::size_t i, std::size_t worker) {
                Candidate& c = candidates[work[i]];
                if (stopped()) {
                    c.failed = true;
                    return;
                }
                step(c, buffers[worker]);
            },
            threads, threads);
    };
    // Each stage can only split groups, never join them, so a stage that
    // splits early changes nothing but the amount read.
    auto stage = [&](const std::function<void(Candidate&, Buffer&)>& step,
                     const std::function<std::int64_t(const Candidate&)>& reads) {
        forEach(members(groups), step, reads);
        groups = refine(groups, candidates);
    };
    // Two small reads of a file that is not in memory wait on the disk as
    // long as reading a few hundred KiB from memory takes: many files' ends
    // are read on several threads, so that their waits overlap.
    const auto endReads = [](const Candidate&) { return probeWaitBytes; };
    const auto headReads = [](const Candidate& c) { return std::min(c.bytes, headBytes); };
    const auto restReads = [](const Candidate& c) { return c.bytes - c.hashed; };

    // Both ends of the file, a few KiB each.
    stage([&](Candidate& c, Buffer& buffer) {
        Reader reader(found[c.file].path);
        std::int64_t front = std::min(c.bytes, probeBytes);
        std::int64_t back = std::min(c.bytes - front, probeBytes);
        char* ends = buffer.data();
        // The tail is on its way while the head is read.
        if (reader.isOpen() && back > 0) reader.adviseSoon(c.bytes - back, back);
        c.failed = !reader.isOpen() || !reader.readFully(ends, static_cast<std::size_t>(front), 0) ||
                   !reader.readFully(ends + front, static_cast<std::size_t>(back), c.bytes - back);
        // A hash of the bytes keeps memory small; two different ends that
        // happen to hash alike only stay together until the digests.
        if (!c.failed) c.key = std::to_string(std::hash<std::string_view>{}({ends, static_cast<std::size_t>(front + back)}));
    }, endReads);

    // The head digest, for members that differ from their group's first; its
    // hash goes on into the whole-file digest.
    auto headDigest = [&](Candidate& c, Buffer& buffer) {
        Reader reader(found[c.file].path);
        c.hash = std::make_unique<Sha256>();
        std::optional<std::int64_t> hashed;
        if (reader.isOpen()) hashed = hashFrom(reader, *c.hash, 0, headBytes, buffer.data(), bufferBytes);
        std::optional<std::string> key = hashed ? c.hash->hex() : std::nullopt;
        c.failed = !key;
        if (key) {
            c.hashed = *hashed;
            c.key = std::move(*key);
        }
    };

    // The whole-file digest. A file read short of the size the walk saw was
    // changed meanwhile, and a failed read leaves the digest unfinished:
    // neither may pass for a copy of another file.
    auto finishDigest = [&](Candidate& c, Buffer& buffer) {
        Reader reader(found[c.file].path);
        std::optional<std::int64_t> hashed;
        if (reader.isOpen()) {
            reader.adviseSequential();
            hashed = hashFrom(reader, *c.hash, c.hashed, std::nullopt, buffer.data(), bufferBytes);
        }
        std::optional<std::string> key = hashed == c.bytes ? c.hash->hex() : std::nullopt;
        c.failed = !key;
        if (key) c.key = std::move(*key);
        c.hash.reset();
    };

    // Copies are the common case, so the members of a group are compared byte
    // for byte with its first member, each file read once from its start:
    // far cheaper than hashing them all, and equal bytes have equal digests.
    // Only a first member that another matched is hashed, afterwards: most
    // comparisons that fail end early, and the bytes are in memory by then.
    // Members that differ from the first are hashed after all. A group with
    // few members and many workers is compared in slices side by side, each
    // reading the first member again (from memory by then).
    std::vector<Match> match(candidates.size(), Match::differs);
    struct Slice {
        std::size_t group = 0;
        std::size_t from = 1, to = 1;  // members compared with the first
        std::int64_t work = 0;
    };
    std::vector<Slice> slices;
    std::size_t sliceThreads = 1;
    {
        std::size_t followers = 0;
        std::int64_t bytes = 0;
        for (const auto& group : groups) {
            followers += group.size() - 1;
            bytes += candidates[group.front()].bytes * static_cast<std::int64_t>(group.size());
        }
        const std::size_t wanted = std::min(threadsFor(bytes), std::max<std::size_t>(followers, 1));
        sliceThreads = wanted;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const std::size_t count = groups[g].size() - 1;
            std::size_t parts = std::max((wanted + groups.size() - 1) / groups.size(),
                                         (count + followersPerTask - 1) / followersPerTask);
            parts = std::min(parts, count);
            for (std::size_t p = 0; p < parts; ++p) {
                Slice slice{g, 1 + count * p / parts, 1 + count * (p + 1) / parts, 0};
                slice.work = candidates[groups[g].front()].bytes * static_cast<std::int64_t>(slice.to - slice.from + 1);
                slices.push_back(slice);
            }
        }
        std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.work > b.work; });
    }
    ParallelFor::run(
        slices.size(),
        [&](std::size_t i, std::size_t worker) {
            const Slice& slice = slices[i];
            const auto& group = groups[slice.group];
            const Candidate& first = candidates[group.front()];
            struct Follower {
                Candidate* candidate;
                std::size_t index;
                std::unique_ptr<Reader> reader;
            };
            std::vector<Follower> live;
            for (std::size_t m = slice.from; m < slice.to; ++m) {
                Candidate& c = candidates[group[m]];
                auto reader = std::make_unique<Reader>(found[c.file].path);
                if (stopped() || !reader->isOpen()) {
                    c.failed = true;
                    match[group[m]] = Match::unreadable;
                    continue;
                }
                reader->adviseSequential();
                live.push_back({&c, group[m], std::move(reader)});
            }
            Reader reference(found[first.file].path);
            // A first member that cannot be read differs from every other.
            if (!reference.isOpen()) return;
            reference.adviseSequential();
            char* theirs = buffers[worker].data();
            char* ours = theirs + compareBytes;
            for (std::int64_t offset = 0; !live.empty();) {
                if (stopped()) {
                    for (Follower& f : live) f.candidate->failed = true;
                    return;
                }
                const ssize_t n = reference.readBlock(theirs, static_cast<std::size_t>(compareBytes), offset);
                if (n < 0) return;
                std::erase_if(live, [&](Follower& f) {
                    const ssize_t m = f.reader->readBlock(ours, static_cast<std::size_t>(compareBytes), offset);
                    if (m < 0) {
                        f.candidate->failed = true;
                        match[f.index] = Match::unreadable;
                        return true;
                    }
                    if (m != n || std::memcmp(theirs, ours, static_cast<std::size_t>(n)) != 0) return true;
                    if (n > 0) return false;
                    // Both ended together; a file changed since the walk saw its size is no copy.
                    if (offset == first.bytes) match[f.index] = Match::same;
                    return true;
                });
                offset += n;
            }
        },
        sliceThreads, sliceThreads);

    std::vector<std::size_t> firsts;
    for (const auto& group : groups) {
        if (std::any_of(group.begin() + 1, group.end(), [&](std::size_t c) { return match[c] == Match::same; })) {
            firsts.push_back(group.front());
        }
    }
    forEach(
        firsts,
        [&](Candidate& c, Buffer& buffer) {
            c.hash = std::make_unique<Sha256>();
            finishDigest(c, buffer);
        },
        restReads);

    Groups copies;
    Groups rest;
    for (const auto& group : groups) {
        const Candidate& first = candidates[group.front()];
        // A first member that no other matched differs from them all (or could
        // not be read): it joins no group. One whose digest failed leaves its
        // copies to the digests.
        const bool firstHashed = first.hash == nullptr && !first.failed;
        std::vector<std::size_t> same{group.front()};
        std::vector<std::size_t> others;
        for (std::size_t m = 1; m < group.size(); ++m) {
            Candidate& c = candidates[group[m]];
            if (c.failed) continue;
            if (firstHashed && match[group[m]] == Match::same) {
                c.key = first.key;
                same.push_back(group[m]);
            } else {
                others.push_back(group[m]);
            }
        }
        if (same.size() > 1) copies.push_back(std::move(same));
        if (others.size() > 1) rest.push_back(std::move(others));
    }
    groups = std::move(rest);
    stage(headDigest, headReads);
    stage(finishDigest, restReads);
    groups.insert(groups.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));

    for (const auto& group : groups) {
        if (stopped()) break;
        std::vector<std::string> paths;
        std::vector<std::optional<Date>> dates;
        for (std::size_t c : group) {
            paths.push_back(found[candidates[c].file].path);
            dates.push_back(found[candidates[c].file].modified);
        }
        const std::size_t keep = keeper(paths, dates);
        const std::string tag = candidates[group.front()].key.substr(0, 8);
        for (std::size_t m = 0; m < group.size(); ++m) {
            const WalkedFile& file = found[candidates[group[m]].file];
            CleanItem item;
            item.path = paths[m];
            item.label = fs::path(file.path).filename().string();
            item.bytes = file.bytes;
            item.kind = LeftoverKind::other;
            item.selectedByDefault = m != keep;
            item.group = tag;
            if (m == keep) item.note = T(keeperEn, keeperKo);
            item.lastUsed = file.modified;
            category.items.push_back(std::move(item));
        }
    }
    std::sort(category.items.begin(), category.items.end(), [](const CleanItem& a, const CleanItem& b) {
        std::string_view ga = a.group ? std::string_view(*a.group) : std::string_view();
        std::string_view gb = b.group ? std::string_view(*b.group) : std::string_view();
        if (ga != gb) return ga < gb;
        return a.path < b.path;
    });
    return category;
}
