#include "platform/audio_ogg.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/internal.h"
#include "platform/os.h"

namespace plat::audio {

namespace {

// ---- vorbisfile callbacks over bytes in memory ----

struct MemSource {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
};

size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
  auto* s = static_cast<MemSource*>(source);
  if (size == 0) return 0;
  const size_t items = std::min(count, (s->size - s->pos) / size);
  std::memcpy(ptr, s->data + s->pos, items * size);
  s->pos += items * size;
  return items;
}

int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<MemSource*>(source);
  ogg_int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<ogg_int64_t>(s->pos);
  if (whence == SEEK_END) base = static_cast<ogg_int64_t>(s->size);
  const ogg_int64_t to = base + offset;
  if (to < 0 || to > static_cast<ogg_int64_t>(s->size)) return -1;
  s->pos = static_cast<size_t>(to);
  return 0;
}

long MemTell(void* source) { return static_cast<long>(static_cast<MemSource*>(source)->pos); }

constexpr ov_callbacks kMemCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// An opened decoder with its source; cleared on destruction.
struct Decoder {
  MemSource source;
  OggVorbis_File vf{};
  bool open = false;

  bool Open(const uint8_t* data, size_t size) {
    source = {data, size, 0};
    open = ov_open_callbacks(&source, &vf, nullptr, 0, kMemCallbacks) == 0;
    return open;
  }
  ~Decoder() {
    if (open) ov_clear(&vf);
  }
};

// Bits of a Vorbis packet, least significant bit of each byte first.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_(size * 8) {}
  // n (0..32) bits as an unsigned number; 0 once the packet has run out.
  uint32_t Read(int n) {
    if (n <= 0) return 0;
    if (bits_ - pos_ < static_cast<size_t>(n)) {
      pos_ = bits_;
      over_ = true;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_)
      v |= static_cast<uint32_t>((data_[pos_ >> 3] >> (pos_ & 7)) & 1) << i;
    return v;
  }
  // Passes over n bits.
  void Skip(uint64_t n) {
    if (bits_ - pos_ < n) {
      pos_ = bits_;
      over_ = true;
    } else {
      pos_ += static_cast<size_t>(n);
    }
  }
  size_t Pos() const { return pos_; }
  bool Over() const { return over_; }

 private:
  const uint8_t* data_;
  size_t bits_;
  size_t pos_ = 0;
  bool over_ = false;
};

// Bits needed for x: 0 for 0, 1 for 1, 2 for 2 and 3, ...
int ILog(uint32_t x) {
  int n = 0;
  for (; x != 0; x >>= 1) ++n;
  return n;
}

// The greatest r with r^dim <= entries (dim >= 1), as the decoder counts the
// values of a lattice book; 0 without entries.
int64_t Lookup1Values(int64_t entries, int dim) {
  if (entries < 1) return 0;
  auto fits = [&](int64_t r) {
    int64_t acc = 1;
    for (int i = 0; i < dim; ++i) {
      if (acc > entries / r) return false;
      acc *= r;
    }
    return true;
  };
  int64_t r =
      std::max<int64_t>(1, static_cast<int64_t>(std::pow(static_cast<double>(entries), 1.0 / dim)));
  while (r > 1 && !fits(r)) --r;
  while (fits(r + 1)) ++r;
  return r;
}

bool ParseBook(BitReader& in, VorbisSetup::Book* book) {
  if (in.Read(24) != 0x564342) return false;
  book->dimBit = in.Pos();
  book->dim = static_cast<int>(in.Read(16));
  book->entries = static_cast<int>(in.Read(24));
  if (in.Read(1) == 0) {  // lengths entry by entry
    const bool sparse = in.Read(1) != 0;
    for (int i = 0; i < book->entries && !in.Over(); ++i)
      if (!sparse || in.Read(1) != 0) in.Read(5);
  } else {  // lengths in runs
    in.Read(5);
    for (int i = 0; i < book->entries && !in.Over();) {
      const uint32_t run = in.Read(ILog(static_cast<uint32_t>(book->entries - i)));
      if (run > static_cast<uint32_t>(book->entries - i)) return false;
      i += static_cast<int>(run);
      if (run == 0 && in.Over()) break;
    }
  }
  book->mapTypeBit = in.Pos();
  book->mapType = static_cast<int>(in.Read(4));
  if (book->mapType > 2) return false;
  if (book->mapType != 0) {
    in.Skip(64);  // minimum and delta
    const int valueBits = static_cast<int>(in.Read(4)) + 1;
    in.Read(1);  // sequence flag
    int64_t values = int64_t{book->entries} * book->dim;
    if (book->mapType == 1) values = book->dim > 0 ? Lookup1Values(book->entries, book->dim) : 0;
    book->valuesBegin = in.Pos();
    in.Skip(static_cast<uint64_t>(values) * valueBits);
  } else {
    book->valuesBegin = in.Pos();
  }
  book->valuesEnd = in.Pos();
  return !in.Over();
}

bool ParseFloor(BitReader& in) {
  const uint32_t type = in.Read(16);
  if (type == 0) {
    in.Skip(8 + 16 + 16 + 6 + 8);   // order, rate, bark map size, amplitude bits and offset
    in.Skip(8 * (in.Read(4) + 1));  // the books
    return !in.Over();
  }
  if (type != 1) return false;
  const int partitions = static_cast<int>(in.Read(5));
  int classes = 0;
  std::vector<int> partitionClass(static_cast<size_t>(partitions));
  for (int& c : partitionClass) {
    c = static_cast<int>(in.Read(4));
    classes = std::max(classes, c + 1);
  }
  std::vector<int> dims(static_cast<size_t>(classes));
  for (int& d : dims) {
    d = static_cast<int>(in.Read(3)) + 1;
    const int subclasses = static_cast<int>(in.Read(2));
    if (subclasses != 0) in.Read(8);   // master book
    in.Skip(8u * (1u << subclasses));  // subclass books
  }
  in.Read(2);  // multiplier
  const int rangeBits = static_cast<int>(in.Read(4));
  for (int c : partitionClass)
    in.Skip(static_cast<uint64_t>(dims[static_cast<size_t>(c)]) * rangeBits);
  return !in.Over();
}

bool ParseResidue(BitReader& in, VorbisSetup::Residue* residue) {
  residue->typeBit = in.Pos();
  residue->type = static_cast<int>(in.Read(16));
  if (residue->type > 2) return false;
  in.Skip(24 + 24 + 24);  // begin, end, partition size
  const int classifications = static_cast<int>(in.Read(6)) + 1;
  in.Read(8);  // class book
  std::vector<uint32_t> cascade(static_cast<size_t>(classifications));
  for (uint32_t& c : cascade) {
    c = in.Read(3);
    if (in.Read(1) != 0) c |= in.Read(5) << 3;
  }
  for (uint32_t c : cascade)
    for (int j = 0; j < 8; ++j)
      if (c & (1u << j)) residue->books.push_back(static_cast<int>(in.Read(8)));
  return !in.Over();
}

// Every page whole, checksum good, page numbers in sequence per stream, and
// the last page marked end-of-stream. Collects the setup header (the third
// packet) of every logical stream.
bool PagesIntact(const std::vector<uint8_t>& bytes,
                 std::vector<std::vector<uint8_t>>* setupPackets) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  struct Serial {
    int serial;
    long next;
    ogg_stream_state stream;
    int packets;
  };
  std::vector<std::unique_ptr<Serial>> serials;
  bool ok = true;
  bool lastEos = false;
  long pages = 0;
  constexpr size_t kChunk = 65536;
  for (size_t done = 0; ok && done < bytes.size();) {
    const size_t n = std::min(kChunk, bytes.size() - done);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(n));
    if (buffer == nullptr) {
      ok = false;
      break;
    }
    std::memcpy(buffer, bytes.data() + done, n);
    ogg_sync_wrote(&sync, static_cast<long>(n));
    done += n;
    ogg_page page;
    for (long r; ok && (r = ogg_sync_pageseek(&sync, &page)) != 0;) {
      if (r < 0) {  // bytes that are no valid page
        ok = false;
        break;
      }
      const int serial = ogg_page_serialno(&page);
      const long number = ogg_page_pageno(&page);
      auto it = std::find_if(serials.begin(), serials.end(),
                             [serial](const auto& s) { return s->serial == serial; });
      if (it == serials.end()) {
        serials.push_back(std::make_unique<Serial>(Serial{serial, number + 1, {}, 0}));
        ogg_stream_init(&serials.back()->stream, serial);
        it = serials.end() - 1;
      } else if ((*it)->next != number) {
        ok = false;  // a page is missing or repeated
      } else {
        (*it)->next = number + 1;
      }
      Serial& s = **it;
      if (ok && s.packets < 3 && ogg_stream_pagein(&s.stream, &page) == 0) {
        ogg_packet packet;
        while (s.packets < 3 && ogg_stream_packetout(&s.stream, &packet) > 0) {
          if (++s.packets == 3)
            setupPackets->emplace_back(packet.packet, packet.packet + packet.bytes);
        }
      }
      lastEos = ogg_page_eos(&page) != 0;
      ++pages;
    }
  }
  const bool leftover = sync.fill > sync.returned;  // a partial page at the end
  ogg_sync_clear(&sync);
  for (auto& s : serials) {
    if (s->packets < 3) ok = false;  // a stream without its three headers
    ogg_stream_clear(&s->stream);
  }
  return ok && !leftover && pages > 0 && lastEos;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
  out->clear();
  std::FILE* f = OpenRegularFileStream(path.c_str(), nullptr, why);
  if (f == nullptr) return false;
  // The size is known before anything is read; the loop checks again in case
  // the file grows meanwhile.
  bool ok = os::RegularFileSize(f) <= kMaxSoundFileBytes;
  uint8_t chunk[65536];
  size_t n;
  while (ok && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    ok = static_cast<int64_t>(out->size() + n) <= kMaxSoundFileBytes;
    if (ok) out->insert(out->end(), chunk, chunk + n);
  }
  if (!ok) {
    *why = "larger than " + std::to_string(kMaxSoundFileBytes >> 20) + " MiB";
  } else if (std::ferror(f) != 0) {
    *why = std::strerror(errno);
    ok = false;
  }
  std::fclose(f);
  if (!ok) out->clear();
  return ok;
}

bool ParseVorbisSetup(const uint8_t* packet, size_t size, VorbisSetup* out) {
  *out = VorbisSetup{};
  out->bits = size * 8;
  if (size < 7 || packet[0] != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
  BitReader in(packet, size);
  in.Skip(7 * 8);
  out->books.resize(in.Read(8) + 1);
  for (VorbisSetup::Book& book : out->books)
    if (!ParseBook(in, &book)) return false;
  const uint32_t times = in.Read(6) + 1;
  for (uint32_t i = 0; i < times; ++i)
    if (in.Read(16) != 0) return false;
  const uint32_t floors = in.Read(6) + 1;
  for (uint32_t i = 0; i < floors; ++i)
    if (!ParseFloor(in)) return false;
  out->residues.resize(in.Read(6) + 1);
  for (VorbisSetup::Residue& residue : out->residues)
    if (!ParseResidue(in, &residue)) return false;
  return !in.Over();
}

bool SetupIsSound(const VorbisSetup& setup) {
  return std::all_of(setup.books.begin(), setup.books.end(),
                     [](const VorbisSetup::Book& b) { return b.mapType == 0 || b.dim >= 1; });
}

// The rate of the identification header, which stands alone on the first
// page: an unsigned 32-bit number at bytes 12..15 of its packet. libvorbis
// keeps it in a long, which has 32 bits on Windows and 64 elsewhere; read
// here, the same rates are refused with the same words on every system.
// Returns false when the first page is too short to hold it.
bool FirstRate(const std::vector<uint8_t>& bytes, uint32_t* rate) {
  if (bytes.size() < 27) return false;
  const size_t body = 27 + static_cast<size_t>(bytes[26]);
  if (bytes.size() < body + 16) return false;
  *rate = 0;
  for (int i = 0; i < 4; ++i) *rate |= static_cast<uint32_t>(bytes[body + 12 + i]) << (8 * i);
  return true;
}

bool ProbeOgg(const std::vector<uint8_t>& bytes, OggFormat* format, std::string* why) {
  // The setup headers are checked before libvorbis sees them: it would accept
  // some that crash or hang it later, in the middle of playing.
  std::vector<std::vector<uint8_t>> setups;
  *why = "not an intact Ogg Vorbis file";
  if (!PagesIntact(bytes, &setups)) return false;
  for (const std::vector<uint8_t>& packet : setups) {
    VorbisSetup setup;
    if (!ParseVorbisSetup(packet.data(), packet.size(), &setup) || !SetupIsSound(setup)) {
      *why = "damaged Vorbis setup header";
      return false;
    }
  }
  uint32_t rate = 0;
  if (FirstRate(bytes, &rate) &&
      (rate < uint32_t{kMinSoundRate} || rate > uint32_t{kMaxSoundRate})) {
    *why = "sample rate " + std::to_string(rate) + " Hz is not supported";
    return false;
  }
  Decoder d;
  if (!d.Open(bytes.data(), bytes.size()) || !ov_seekable(&d.vf)) return false;
  const vorbis_info* first = ov_info(&d.vf, 0);
  if (first == nullptr) return false;
  if (first->rate < kMinSoundRate || first->rate > kMaxSoundRate) {
    *why = "sample rate " + std::to_string(first->rate) + " Hz is not supported";
    return false;
  }
  if (first->channels < 1 || first->channels > 2) {
    *why = std::to_string(first->channels) + " channels are not supported";
    return false;
  }
  for (long link = 1; link < ov_streams(&d.vf); ++link) {
    const vorbis_info* info = ov_info(&d.vf, static_cast<int>(link));
    if (info == nullptr || info->rate != first->rate || info->channels != first->channels) {
      *why = "the rate or channels change within the file";
      return false;
    }
  }
  const ogg_int64_t frames = ov_pcm_total(&d.vf, -1);
  if (frames < 0) return false;
  format->rate = static_cast<int>(first->rate);
  format->channels = first->channels;
  format->frames = frames;
  return true;
}

bool DecodeOgg(const std::vector<uint8_t>& bytes, std::vector<float>* interleaved) {
  interleaved->clear();
  Decoder d;
  if (!d.Open(bytes.data(), bytes.size())) return false;
  const vorbis_info* info = ov_info(&d.vf, -1);
  if (info == nullptr) return false;
  const int channels = info->channels;
  const ogg_int64_t total = ov_pcm_total(&d.vf, -1);
  if (total > 0) interleaved->reserve(static_cast<size_t>(total) * channels);
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long n = ov_read_float(&d.vf, &pcm, 4096, &link);
    if (n == 0) return true;
    if (n < 0) return false;  // a hole or a damaged packet
    for (long i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) interleaved->push_back(pcm[c][i]);
  }
}

// ---- streaming ----

struct OggStream::Impl {
  static constexpr int kWindow = 4096;
  Decoder decoder;
  int channels = 1;
  int64_t total = 0;
  std::vector<float> window;  // kWindow frames, interleaved
  int64_t windowStart = 0;
  int64_t windowFrames = 0;
  int64_t nextDecoded = 0;  // the frame the decoder produces next
  bool failed = false;      // the decoder stopped at nextDecoded with an error

  // Decodes a window from nextDecoded on. A decode error (a hole too: the
  // pages of a file that loaded are whole and in sequence, so a hole is
  // damage) ends the window and sets `failed`: the sound ends there.
  void Fill() {
    windowStart = nextDecoded;
    windowFrames = 0;
    while (windowFrames < kWindow) {
      float** pcm = nullptr;
      int link = 0;
      const long n =
          ov_read_float(&decoder.vf, &pcm, static_cast<int>(kWindow - windowFrames), &link);
      if (n < 0) failed = true;
      if (n <= 0) break;
      float* dst = window.data() + windowFrames * channels;
      for (long i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) *dst++ = pcm[c][i];
      windowFrames += n;
      nextDecoded += n;
    }
  }
};

OggStream::OggStream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
OggStream::~OggStream() = default;

std::unique_ptr<OggStream> OggStream::Open(const uint8_t* data, size_t size) {
  auto impl = std::make_unique<Impl>();
  if (!impl->decoder.Open(data, size)) return nullptr;
  const vorbis_info* info = ov_info(&impl->decoder.vf, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2) return nullptr;
  impl->channels = info->channels;
  impl->total = ov_pcm_total(&impl->decoder.vf, -1);
  impl->window.resize(static_cast<size_t>(Impl::kWindow) * impl->channels);
  impl->Fill();
  if (impl->failed || (impl->windowFrames == 0 && impl->total > 0)) return nullptr;
  return std::unique_ptr<OggStream>(new OggStream(std::move(impl)));
}

const float* OggStream::Frame(int64_t i) {
  Impl& s = *impl_;
  if (i >= s.windowStart && i < s.windowStart + s.windowFrames)
    return s.window.data() + (i - s.windowStart) * s.channels;
  if (i < 0 || i >= s.total) return nullptr;
  if (s.failed && i >= s.nextDecoded) return nullptr;  // past the error: nothing to decode
  if (i != s.nextDecoded) {
    if (ov_pcm_seek(&s.decoder.vf, i) != 0) {
      s.windowFrames = 0;
      s.nextDecoded = i;
      s.failed = true;
      return nullptr;
    }
    s.nextDecoded = i;
    s.failed = false;
  }
  s.Fill();
  if (s.windowFrames == 0) return nullptr;
  return s.window.data();
}

}  // namespace plat::audio
