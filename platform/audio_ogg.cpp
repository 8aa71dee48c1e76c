#include "platform/audio_ogg.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// Every page whole, checksum good, page numbers in sequence per stream, and
// the last page marked end-of-stream.
bool PagesIntact(const std::vector<uint8_t>& bytes) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  struct Serial {
    int serial;
    long next;
  };
  std::vector<Serial> serials;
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
                             [serial](const Serial& s) { return s.serial == serial; });
      if (it == serials.end()) {
        serials.push_back({serial, number + 1});
      } else if (it->next != number) {
        ok = false;  // a page is missing or repeated
      } else {
        it->next = number + 1;
      }
      lastEos = ogg_page_eos(&page) != 0;
      ++pages;
    }
  }
  const bool leftover = sync.fill > sync.returned;  // a partial page at the end
  ogg_sync_clear(&sync);
  return ok && !leftover && pages > 0 && lastEos;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* out) {
  out->clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

bool ProbeOgg(const std::vector<uint8_t>& bytes, OggFormat* format) {
  if (!PagesIntact(bytes)) return false;
  Decoder d;
  if (!d.Open(bytes.data(), bytes.size()) || !ov_seekable(&d.vf)) return false;
  const vorbis_info* first = ov_info(&d.vf, 0);
  if (first == nullptr || first->rate <= 0 || first->channels < 1 || first->channels > 2)
    return false;
  for (long link = 1; link < ov_streams(&d.vf); ++link) {
    const vorbis_info* info = ov_info(&d.vf, static_cast<int>(link));
    if (info == nullptr || info->rate != first->rate || info->channels != first->channels)
      return false;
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

  // Decodes a window from nextDecoded on.
  void Fill() {
    windowStart = nextDecoded;
    windowFrames = 0;
    int holes = 0;
    while (windowFrames < kWindow) {
      float** pcm = nullptr;
      int link = 0;
      const long n =
          ov_read_float(&decoder.vf, &pcm, static_cast<int>(kWindow - windowFrames), &link);
      if (n == OV_HOLE && ++holes < 8) continue;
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
  return std::unique_ptr<OggStream>(new OggStream(std::move(impl)));
}

const float* OggStream::Frame(int64_t i) {
  Impl& s = *impl_;
  if (i >= s.windowStart && i < s.windowStart + s.windowFrames)
    return s.window.data() + (i - s.windowStart) * s.channels;
  if (i < 0 || i >= s.total) return nullptr;
  if (i != s.nextDecoded) {
    if (ov_pcm_seek(&s.decoder.vf, i) != 0) {
      s.windowFrames = 0;
      return nullptr;
    }
    s.nextDecoded = i;
  }
  s.Fill();
  if (s.windowFrames == 0) return nullptr;
  return s.window.data();
}

}  // namespace plat::audio
