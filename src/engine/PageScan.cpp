#include "engine/PageScan.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <string_view>

#include "engine/PrintFile.h"

namespace engine {
namespace {

// A whole file mapped for one pass.
class MappedFile {
 public:
  explicit MappedFile(const std::string& osPath) {
    int fd = open(osPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (fstat(fd, &st_) != 0) {
      close(fd);
      return;
    }
    ok_ = true;
    size_ = static_cast<size_t>(st_.st_size);
    if (size_ > 0) {
      void* map = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (map == MAP_FAILED) {
        ok_ = false;
      } else {
        data_ = static_cast<const char*>(map);
        madvise(map, size_, MADV_SEQUENTIAL);
      }
    }
    close(fd);
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<char*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool ok() const { return ok_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  const struct stat& status() const { return st_; }

  // Gives back the pages of [0, upTo): they are not looked at again.
  void ReleaseBefore(size_t upTo) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t end = upTo / page * page;
    if (data_ && end > released_) {
      madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
      released_ = end;
    }
  }

 private:
  struct stat st_ {};
  bool ok_ = false;
  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t released_ = 0;
};

// Which first characters a pass wants to see: E or e (page ends), and for the page map
// also O, o and the double quote (the lines that can be records of interest).
enum class Firsts { PageEnds, Records };

template <Firsts kFirsts>
inline bool Wanted(char c) {
  const char lower = static_cast<char>(c | 0x20);
  if constexpr (kFirsts == Firsts::PageEnds) {
    return lower == 'e';
  } else {
    return lower == 'e' || lower == 'o' || c == '"';
  }
}

// Calls onLine for every line start whose first character is wanted: the top, after LF,
// and after a CR that no LF follows (as ReadLine splits lines). A wanted character is
// never LF, so every line break followed by one starts such a line. Sixteen bytes are
// looked at a step; what has been read is given back every few megabytes.
template <Firsts kFirsts, typename OnLine>
void ForEachWantedLine(MappedFile& file, OnLine&& onLine) {
  const char* data = file.data();
  const char* end = data + file.size();
  if (data == end) return;
  if (Wanted<kFirsts>(*data)) onLine(data);
  constexpr size_t kStretch = size_t{4} << 20;
  for (const char* stretch = data; stretch < end; stretch += kStretch) {
    const char* stop = end - stretch > static_cast<ptrdiff_t>(kStretch) ? stretch + kStretch : end;
    const char* p = stretch;
#ifdef __SSE2__
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), bit5 = _mm_set1_epi8(0x20);
    const __m128i e = _mm_set1_epi8('e'), o = _mm_set1_epi8('o'), quote = _mm_set1_epi8('"');
    // Each step also reads the byte after its sixteen: stop one short of the file's end.
    const char* last = stop < end ? stop : end - 1;
    for (; last - p >= 16; p += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      const __m128i breaks = _mm_or_si128(_mm_cmpeq_epi8(here, lf), _mm_cmpeq_epi8(here, cr));
      const __m128i lower = _mm_or_si128(next, bit5);
      __m128i wanted = _mm_cmpeq_epi8(lower, e);
      if constexpr (kFirsts == Firsts::Records) {
        wanted = _mm_or_si128(wanted,
                              _mm_or_si128(_mm_cmpeq_epi8(lower, o), _mm_cmpeq_epi8(next, quote)));
      }
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(breaks, wanted)));
      while (mask != 0) {
        const char* line = p + __builtin_ctz(mask) + 1;
        if (Wanted<kFirsts>(*line)) onLine(line);
        mask &= mask - 1;
      }
    }
#endif
    for (; p < stop; ++p) {
      if ((*p == '\n' || *p == '\r') && p + 1 < end && Wanted<kFirsts>(p[1])) onLine(p + 1);
    }
    file.ReleaseBefore(static_cast<size_t>(stop - data) > 64 ? stop - data - 64 : 0);
  }
}

inline bool PageEndAt(const char* p, const char* end) {
  return end - p >= 2 && (p[0] == 'E' || p[0] == 'e') && p[1] == ';';
}

}  // namespace

int32_t CountPageEndsOfFile(const std::string& osPath) {
  MappedFile file(osPath);
  if (!file.ok()) return -1;
  const char* end = file.data() + file.size();
  int32_t count = 0;
  ForEachWantedLine<Firsts::PageEnds>(file,
                                      [&](const char* line) { count += PageEndAt(line, end); });
  return count;
}

bool PageMapCurrent(const PageMap& map, const std::string& osPath) {
  struct stat st;
  return !map.starts.empty() && stat(osPath.c_str(), &st) == 0 &&
         static_cast<uint64_t>(st.st_size) == map.fileSize &&
         st.st_mtim.tv_sec * int64_t{1000000000} + st.st_mtim.tv_nsec == map.modifiedNs;
}

bool ScanPageMap(const std::string& osPath, int32_t defaultOrientation, PageMap& map) {
  map = PageMap();
  MappedFile file(osPath);
  if (!file.ok()) return false;
  const char* data = file.data();
  const char* end = data + file.size();
  // Room for pages of 2 KB and more, so the lists rarely grow on the way.
  const size_t guess = std::min<size_t>(file.size() / 2048 + 16, size_t{1} << 20);
  map.starts.reserve(guess);
  map.orientations.reserve(guess);
  map.starts.push_back(0);
  int32_t current = defaultOrientation;
  // Where the line after the one at p begins (ReadLine's line ends: CR LF, LF or CR).
  auto nextLine = [&](const char* p) {
    while (p < end && *p != '\r' && *p != '\n') ++p;
    if (p == end) return p;
    return *p == '\r' && p + 1 < end && p[1] == '\n' ? p + 2 : p + 1;
  };
  // Only lines that begin with E, O or a double quote can be an "E" or "ORIENTATION"
  // record; the pass sees no other line.
  ForEachWantedLine<Firsts::Records>(file, [&](const char* line) {
    if (PageEndAt(line, end)) {
      // "E;" is an "E" record whatever follows it.
      map.starts.push_back(static_cast<uint64_t>(nextLine(line) - data));
      map.orientations.push_back(current);
      current = defaultOrientation;
      return;
    }
    const char* q = line;
    while (q < end && *q == '"') ++q;
    if (q == end) return;
    const char first = static_cast<char>(*q | 0x20);
    if (first != 'e' && first != 'o') return;
    const char* stop = line;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    RecordCursor record(std::string_view(line, static_cast<size_t>(stop - line)));
    const std::string& keyword = record.FirstField();
    if (keyword == "ORIENTATION") {
      current = record.NextInt(defaultOrientation);
    } else if (keyword == "E") {
      map.orientations.push_back(current);
      current = defaultOrientation;
    }
  });
  map.orientations.push_back(current);

  map.fileSize = file.size();
  map.modifiedNs =
      file.status().st_mtim.tv_sec * int64_t{1000000000} + file.status().st_mtim.tv_nsec;
  return true;
}

}  // namespace engine
