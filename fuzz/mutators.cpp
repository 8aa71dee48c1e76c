/*
 * Structure-aware mutators for PNG and Ogg inputs. Each entry point seeds its own minstd_rand from
 * libFuzzer's seed, so the same seed gives the same mutation. The PNG side parses the input into
 * signature, chunks and tail, then changes one chunk body, the inflated IDAT stream or the chunk
 * order, and rebuilds the file with fresh lengths and CRCs. When that fails it mutates the bytes
 * and then repairs the CRCs. The Ogg side pulls the packets of the first logical stream out
 * through libogg, edits the packet list and paginates again; its fallback is byte mutation
 * followed by sequence and checksum repair. Crossovers join the head of one parsed file to the
 * tail of another.
 */
#include "fuzz/mutators.h"

#include <ogg/ogg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

// Provided by libFuzzer: mutates data[0, size) in place, may grow it up to maxSize, and returns
// the new length.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz {

namespace {

using Bytes = std::vector<uint8_t>;
using Rng = std::minstd_rand;

bool Plain() {
  // Read once, on the first call, and cached for the life of the process, so changing the
  // environment afterwards has no effect.
  static const bool plain = std::getenv("QUENDA_FUZZ_PLAIN_MUTATOR") != nullptr;
  return plain;
}

// Returns a value in [0, n), or 0 when n is 0, so callers can pass empty ranges; Pick(rng, sizeA +
// 1) can return sizeA itself, so a cut may fall at either end.
size_t Pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

// libFuzzer's own mutation of `bytes`, allowed to grow to maxSize.
void MutateBytes(Bytes* bytes, size_t maxSize) {
  // The buffer is widened to maxSize first because LLVMFuzzerMutate may write that far, and to at
  // least 1 so data() is usable for an empty input; an input longer than maxSize is cut to maxSize
  // before mutation, and the returned length trims the buffer again.
  const size_t size = std::min(bytes->size(), maxSize);
  bytes->resize(std::max<size_t>(maxSize, 1));
  bytes->resize(LLVMFuzzerMutate(bytes->data(), size, maxSize));
}

size_t CopyOut(const Bytes& bytes, uint8_t* out, size_t maxOut) {
  // Returns 0 and writes nothing when the built file is empty or would not fit in out.
  if (bytes.empty() || bytes.size() > maxOut) return 0;
  std::memcpy(out, bytes.data(), bytes.size());
  return bytes.size();
}

// A head of a and a tail of b, cut at random points.
size_t PlainCrossOver(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB, uint8_t* out,
                      size_t maxOut, Rng& rng) {
  // head is clamped to maxOut first, so maxOut - head cannot wrap; e.g. sizeA 10, sizeB 8, maxOut
  // 12, head 9, from 3 gives tail min(5, 3) = 3 and 12 bytes out.
  const size_t head = std::min(Pick(rng, sizeA + 1), maxOut);
  const size_t from = Pick(rng, sizeB + 1);
  const size_t tail = std::min(sizeB - from, maxOut - head);
  if (head > 0) std::memcpy(out, a, head);
  if (tail > 0) std::memcpy(out + head, b + from, tail);
  return head + tail;
}

// ---- PNG ----

uint32_t GetBE32(const uint8_t* p) {
  // Big-endian, the order PNG uses for chunk lengths and CRCs; the caller must guarantee four
  // readable bytes.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutBE32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// One chunk without its length and CRC fields; BuildPng recomputes both from body, so a mutated
// body never keeps a stale length or CRC.
struct PngChunk {
  uint8_t type[4];
  Bytes body;
  bool Is(const char* t) const { return std::memcmp(type, t, 4) == 0; }
};

// The signature is kept as read and never checked, so any 8 leading bytes survive a parse and
// rebuild.
struct PngFile {
  uint8_t signature[8];
  std::vector<PngChunk> chunks;
  Bytes tail;  // whatever follows the last whole chunk
};

// Splits data into chunks for as long as each 12-byte frame (length, type, CRC) and its declared
// body fit, dropping the stored CRC; everything from the first chunk that overruns the end becomes
// tail. Fails only when the 8-byte signature is incomplete.
bool ParsePng(const uint8_t* data, size_t size, PngFile* file) {
  if (size < 8) return false;
  std::memcpy(file->signature, data, 8);
  size_t pos = 8;
  while (size - pos >= 12) {
    const uint32_t length = GetBE32(data + pos);
    // Written as a subtraction from what remains so that a huge length cannot overflow; e.g. with
    // 30 bytes left, length 20 breaks because 20 > 18.
    if (length > size - pos - 12) break;
    PngChunk chunk;
    std::memcpy(chunk.type, data + pos + 4, 4);
    chunk.body.assign(data + pos + 8, data + pos + 8 + length);
    file->chunks.push_back(std::move(chunk));
    // size_t{length} widens before the addition, so a 32-bit length cannot wrap.
    pos += 12 + size_t{length};
  }
  file->tail.assign(data + pos, data + size);
  return true;
}

// Writes the signature, then for each chunk its 4-byte length, type, body and CRC-32, and finally
// the tail unchanged.
Bytes BuildPng(const PngFile& file) {
  Bytes out(file.signature, file.signature + 8);
  for (const PngChunk& chunk : file.chunks) {
    const size_t at = out.size();
    out.resize(at + 12 + chunk.body.size());
    PutBE32(&out[at], static_cast<uint32_t>(chunk.body.size()));
    std::memcpy(&out[at + 4], chunk.type, 4);
    if (!chunk.body.empty()) std::memcpy(&out[at + 8], chunk.body.data(), chunk.body.size());
    // The CRC covers the 4 type bytes and the body, not the length field.
    uLong crc = crc32(0, &out[at + 4], static_cast<uInt>(4 + chunk.body.size()));
    PutBE32(&out[at + 8 + chunk.body.size()], static_cast<uint32_t>(crc));
  }
  out.insert(out.end(), file.tail.begin(), file.tail.end());
  return out;
}

// Cap on the inflated picture data (4 MiB); it bounds both the output buffer and how far the
// mutation may grow it.
constexpr size_t kMaxInflated = 4 << 20;

// The zlib stream of the IDAT chunks inflated (as far as it goes).
bool Inflate(const Bytes& z, Bytes* raw) {
  // The buffer starts at four times the compressed size, at least 4096 and at most the cap (2000
  // compressed bytes start at 8000), and doubles whenever inflate fills it. Output made before an
  // error or a truncated stream is kept; the result is false only when nothing came out.
  z_stream s{};
  if (inflateInit(&s) != Z_OK) return false;
  raw->resize(std::min<size_t>(kMaxInflated, std::max<size_t>(z.size() * 4, 4096)));
  s.next_in = const_cast<Bytef*>(z.data());
  s.avail_in = static_cast<uInt>(z.size());
  int r = Z_OK;
  while (r == Z_OK) {
    // The buffer grows only when the last call filled it; if it is already at the cap, inflation
    // stops there with what it has.
    if (s.total_out == raw->size()) {
      if (raw->size() >= kMaxInflated) break;
      raw->resize(std::min(kMaxInflated, raw->size() * 2));
    }
    s.next_out = raw->data() + s.total_out;
    s.avail_out = static_cast<uInt>(raw->size() - s.total_out);
    r = inflate(&s, Z_NO_FLUSH);
  }
  raw->resize(s.total_out);
  inflateEnd(&s);
  return !raw->empty();
}

Bytes Deflate(const Bytes& raw, int level) {
  // compressBound gives the worst-case size, and an empty result tells the caller that compression
  // failed.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes z(n);
  if (compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK) return {};
  z.resize(n);
  return z;
}

// The picture data mutated where the filters and pixels are, then deflated
// again into one IDAT chunk (or two, now and then, split anywhere).
bool MutateImageData(PngFile* file, size_t maxSize, Rng& rng) {
  Bytes z;
  // first starts past the end to mean no IDAT and ends at the index of the first IDAT, where the
  // rebuilt chunks go; all IDAT bodies are joined because PNG treats them as one zlib stream.
  size_t first = file->chunks.size();
  for (size_t i = 0; i < file->chunks.size(); ++i) {
    if (!file->chunks[i].Is("IDAT")) continue;
    first = std::min(first, i);
    z.insert(z.end(), file->chunks[i].body.begin(), file->chunks[i].body.end());
  }
  Bytes raw;
  if (first == file->chunks.size() || !Inflate(z, &raw)) return false;
  // Room to double plus 64 bytes, capped at 4 MiB; e.g. 1000 inflated bytes may grow to 2064.
  MutateBytes(&raw, std::min(kMaxInflated, raw.size() * 2 + 64));
  // A random level from 0 to 9 varies the compressed form too; level 0 writes stored blocks.
  z = Deflate(raw, static_cast<int>(rng() % 10));
  // Fails only when compression of non-empty data failed.
  if (z.empty() && !raw.empty()) return false;
  std::vector<PngChunk> chunks;
  for (size_t i = 0; i < file->chunks.size(); ++i) {
    if (i == first) {
      PngChunk idat;
      std::memcpy(idat.type, "IDAT", 4);
      // One time in four the stream is split at a random point into two IDAT chunks; a cut at 0
      // leaves the first one empty, and a cut at the end gives just one.
      const size_t cut = rng() % 4 == 0 ? Pick(rng, z.size() + 1) : z.size();
      idat.body.assign(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(cut));
      chunks.push_back(idat);
      if (cut < z.size()) {
        idat.body.assign(z.begin() + static_cast<std::ptrdiff_t>(cut), z.end());
        chunks.push_back(idat);
      }
    }
    // Every original IDAT is dropped, later ones included, so the new IDATs stand where the first
    // was and the other chunks keep their order.
    if (!file->chunks[i].Is("IDAT")) chunks.push_back(std::move(file->chunks[i]));
  }
  file->chunks = std::move(chunks);
  // The result counts only if the rebuilt file fits; otherwise MutatePng falls back to byte
  // mutation.
  return BuildPng(*file).size() <= maxSize;
}

// ---- Ogg ----

struct OggPacketCopy {
  // A packet's bytes and granule position; BuildOgg derives the other packet fields from the
  // packet's place in the list.
  Bytes bytes;
  int64_t granule = 0;
};

// serial is reused for the rebuilt stream.
struct OggFile {
  int serial = 0;
  std::vector<OggPacketCopy> packets;
};

// The packets of the first logical stream (others are dropped).
bool ParseOgg(const uint8_t* data, size_t size, OggFile* file) {
  // The whole input goes to the sync layer in one buffer, then pages are pulled out; the serial of
  // the first page picks the stream, and pages with other serials, or pages that pagein rejects,
  // are skipped.
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
  if (buffer == nullptr) {
    ogg_sync_clear(&sync);
    return false;
  }
  std::memcpy(buffer, data, size);
  ogg_sync_wrote(&sync, static_cast<long>(size));
  ogg_stream_state stream;
  bool haveStream = false;
  ogg_page page;
  for (int r; (r = ogg_sync_pageout(&sync, &page)) != 0;) {
    if (r < 0) continue;  // skipped bytes that were no page
    if (!haveStream) {
      file->serial = ogg_page_serialno(&page);
      ogg_stream_init(&stream, file->serial);
      haveStream = true;
    }
    if (ogg_page_serialno(&page) != file->serial) continue;
    if (ogg_stream_pagein(&stream, &page) != 0) continue;
    ogg_packet packet;
    for (int p; (p = ogg_stream_packetout(&stream, &packet)) != 0;) {
      if (p < 0) continue;  // a hole
      OggPacketCopy copy;
      copy.bytes.assign(packet.packet, packet.packet + packet.bytes);
      copy.granule = packet.granulepos;
      file->packets.push_back(std::move(copy));
    }
  }
  // stream is initialised only once a page has been found, so it is cleared only then.
  if (haveStream) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  // An input with no complete packet fails, and MutateOgg then falls back to byte mutation.
  return !file->packets.empty();
}

// Header then body, joined as they lie in a file.
void AppendPage(Bytes* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// Pages for the packets as a Vorbis file lays them out: the identification
// header alone on the first page, the other two headers ending a page, then
// the audio packets.
Bytes BuildOgg(const OggFile& file) {
  // The first packet gets b_o_s and the last gets e_o_s, packet numbers follow list order, and
  // granule positions are written as stored, so mutated granules reach the page headers.
  Bytes out;
  ogg_stream_state stream;
  ogg_stream_init(&stream, file.serial);
  ogg_page page;
  for (size_t i = 0; i < file.packets.size(); ++i) {
    const OggPacketCopy& p = file.packets[i];
    ogg_packet packet{};
    packet.packet = const_cast<unsigned char*>(p.bytes.data());
    packet.bytes = static_cast<long>(p.bytes.size());
    packet.b_o_s = i == 0;
    packet.e_o_s = i + 1 == file.packets.size();
    packet.granulepos = p.granule;
    packet.packetno = static_cast<ogg_int64_t>(i);
    ogg_stream_packetin(&stream, &packet);
    // Flushing after packets 0 and 2 forces page breaks there; for the other packets pageout lets
    // libogg fill pages by size, and the final flush emits whatever remains.
    if (i == 0 || i == 2) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(&out, page);
    } else {
      while (ogg_stream_pageout(&stream, &page) != 0) AppendPage(&out, page);
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(&out, page);
  ogg_stream_clear(&stream);
  return out;
}

// By op: 0-5 mutate one packet's bytes, 6 drops a packet other than the first, 7 duplicates a
// packet to a random place, 8 truncates the list to at least 3 packets; 9, or 6 and 8 when the
// list is too short, change one granule position.
bool MutatePackets(OggFile* file, size_t maxSize, Rng& rng) {
  auto& packets = file->packets;
  const size_t n = packets.size();
  const unsigned op = rng() % 10;
  if (op < 6) {
    // Mostly the headers: the setup header drives most of the decoder.
    const size_t i = rng() % 2 == 0 ? Pick(rng, std::min<size_t>(n, 3)) : Pick(rng, n);
    Bytes& bytes = packets[i].bytes;
    MutateBytes(&bytes, std::min(maxSize, bytes.size() * 2 + 64));
  } else if (op == 6 && n > 1) {
    // 1 + Pick(rng, n - 1) never picks index 0, so the first packet always stays.
    packets.erase(packets.begin() + static_cast<std::ptrdiff_t>(1 + Pick(rng, n - 1)));
  } else if (op == 7) {
    const size_t i = Pick(rng, n);
    packets.insert(packets.begin() + static_cast<std::ptrdiff_t>(Pick(rng, n + 1)), packets[i]);
  } else if (op == 8 && n > 3) {
    // Keeps 3 to n - 1 packets; e.g. with n = 7 it keeps 3-6, so the first three survive and at
    // least one later packet is cut.
    packets.resize(3 + Pick(rng, n - 3));
  } else {
    OggPacketCopy& p = packets[Pick(rng, n)];
    // The granule becomes -1 (no position), a random value shifted left by up to 31 bits, a nudge
    // of up to 4096 either way, or zero.
    switch (rng() % 4) {
      case 0:
        p.granule = -1;
        break;
      case 1:
        p.granule = static_cast<int64_t>(rng()) << (rng() % 32);
        break;
      case 2:
        p.granule += static_cast<int64_t>(rng() % 8192) - 4096;
        break;
      default:
        p.granule = 0;
        break;
    }
  }
  // With a non-empty input list none of the ops leaves it empty.
  return !packets.empty();
}

// Page sequence numbers counted up again per stream, and the end-of-stream
// flag on the last page only, as the sound loader wants them.
void FixOggSequence(uint8_t* data, size_t size) {
  // The next sequence number to write for one serial.
  struct Next {
    uint32_t serial;
    uint32_t number;
  };
  std::vector<Next> next;
  // lastPage starts at size to mean that no page has been seen.
  size_t lastPage = size;
  // Scans byte by byte for the capture pattern; a page whose header or body runs past the end
  // stops the scan.
  for (size_t pos = 0; size - pos >= 27;) {
    if (std::memcmp(data + pos, "OggS", 4) != 0) {
      ++pos;
      continue;
    }
    // Byte 26 is the segment count; that many lacing values follow, and their sum is the body
    // length.
    const size_t segments = data[pos + 26];
    if (size - pos < 27 + segments) break;
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += data[pos + 27 + k];
    if (size - pos - 27 - segments < body) break;
    uint32_t serial;
    std::memcpy(&serial, data + pos + 14, 4);
    auto it =
        std::find_if(next.begin(), next.end(), [&](const Next& e) { return e.serial == serial; });
    if (it == next.end()) {
      uint32_t number;
      std::memcpy(&number, data + pos + 18, 4);
      // The first page of each serial keeps its number, and later pages get that number plus 1,
      // plus 2 and so on; e.g. a stream starting at 5 goes on 6, 7.
      next.push_back({serial, number + 1});
    } else {
      std::memcpy(data + pos + 18, &it->number, 4);  // little-endian, as the format
      ++it->number;
    }
    // The end-of-stream flag is cleared on every page and set again after the loop only on the
    // last whole page in the data, whatever its serial.
    data[pos + 5] &= static_cast<uint8_t>(~0x04);
    lastPage = pos;
    pos += 27 + segments + body;
  }
  if (lastPage < size) data[lastPage + 5] |= 0x04;
}

}  // namespace

// Uses the same framing as ParsePng but writes each CRC in place; it stops at the first chunk
// whose declared length overruns the data and leaves that chunk and everything after it unchanged.
void FixPngCrcs(uint8_t* data, size_t size) {
  if (size < 8) return;
  for (size_t pos = 8; size - pos >= 12;) {
    const uint32_t length = GetBE32(data + pos);
    if (length > size - pos - 12) break;
    const uLong crc = crc32(0, data + pos + 4, 4 + length);
    PutBE32(data + pos + 8 + length, static_cast<uint32_t>(crc));
    pos += 12 + size_t{length};
  }
}

// Unlike FixOggSequence, a page whose body runs past the end does not stop the scan, since a real
// page may begin inside it; only a header that runs past the end ends it.
void FixOggChecksums(uint8_t* data, size_t size) {
  for (size_t pos = 0; size - pos >= 27;) {
    if (std::memcmp(data + pos, "OggS", 4) != 0) {
      ++pos;
      continue;
    }
    const size_t segments = data[pos + 26];
    if (size - pos < 27 + segments) break;
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += data[pos + 27 + k];
    if (size - pos - 27 - segments < body) {
      ++pos;  // not a whole page: perhaps one starts further on
      continue;
    }
    ogg_page page;
    // The page fields point into data, so ogg_page_checksum_set writes the checksum straight into
    // the input.
    page.header = data + pos;
    page.header_len = static_cast<long>(27 + segments);
    page.body = data + pos + 27 + segments;
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
    pos += 27 + segments + body;
  }
}

// mode 0-1 rebuilds the IDAT stream, 2-3 mutates one chunk body, 4 erases, duplicates or swaps
// chunks; 5-9, an unparsable or chunkless file, or an oversized result fall back to byte mutation,
// and mode 9 then skips the CRC repair.
size_t MutatePng(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  if (Plain()) return LLVMFuzzerMutate(data, size, maxSize);
  Rng rng(seed);
  const unsigned mode = rng() % 10;
  PngFile file;
  if (mode < 5 && ParsePng(data, size, &file) && !file.chunks.empty()) {
    bool done = false;
    if (mode < 2) {
      done = MutateImageData(&file, maxSize, rng);
    } else if (mode < 4) {
      // One chunk's contents (IHDR, PLTE, tRNS, gAMA, ...), its length kept right.
      Bytes& body = file.chunks[Pick(rng, file.chunks.size())].body;
      // Room to double plus 16 bytes; BuildPng writes the new length and CRC.
      MutateBytes(&body, std::min<size_t>(maxSize, body.size() * 2 + 16));
      done = true;
    } else {
      // Chunks removed, repeated or moved.
      auto& chunks = file.chunks;
      const size_t i = Pick(rng, chunks.size());
      switch (rng() % 3) {
        case 0:
          // Erasing can leave no chunks; BuildPng then writes only the signature and the tail.
          chunks.erase(chunks.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        case 1:
          // The duplicate is inserted just before the original.
          chunks.insert(chunks.begin() + static_cast<std::ptrdiff_t>(i), chunks[i]);
          break;
        default:
          // The second index may equal i, and then nothing changes.
          std::swap(chunks[i], chunks[Pick(rng, chunks.size())]);
          break;
      }
      done = true;
    }
    if (done) {
      const Bytes out = BuildPng(file);
      if (out.size() <= maxSize) {
        // data has room for maxSize bytes under libFuzzer's custom mutator contract, and out is no
        // longer than that.
        std::memcpy(data, out.data(), out.size());
        return out.size();
      }
    }
  }
  // This path is also taken when a structured mutation failed or grew past maxSize; the parsed
  // copy is thrown away and the original bytes are mutated.
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (mode != 9) FixPngCrcs(data, size);
  return size;
}

size_t CrossOverPng(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB, uint8_t* out,
                    size_t maxOut, unsigned seed) {
  Rng rng(seed);
  // The rng is seeded before the plain check so that PlainCrossOver draws from it too.
  if (Plain()) return PlainCrossOver(a, sizeA, b, sizeB, out, maxOut, rng);
  PngFile fa, fb;
  // ParsePng fails only on inputs under 8 bytes, so nearly every pair reaches the chunk splice.
  if (!ParsePng(a, sizeA, &fa) || !ParsePng(b, sizeB, &fb)) return 0;
  // The head of one file's chunks with the tail of the other's.
  const size_t keep = Pick(rng, fa.chunks.size() + 1);
  const size_t from = Pick(rng, fb.chunks.size() + 1);
  fa.chunks.resize(keep);
  fa.chunks.insert(fa.chunks.end(), fb.chunks.begin() + static_cast<std::ptrdiff_t>(from),
                   fb.chunks.end());
  fa.tail = fb.tail;
  // BuildPng recomputes every length and CRC, so the joined file has consistent chunk framing.
  return CopyOut(BuildPng(fa), out, maxOut);
}

// mode 0-10 tries a rebuild from mutated packets; otherwise, or on failure, the bytes are mutated,
// then modes under 18 get checksum repair (even ones also renumbering pages first), and modes 18
// and 19 stay unrepaired.
size_t MutateOgg(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  if (Plain()) return LLVMFuzzerMutate(data, size, maxSize);
  Rng rng(seed);
  const unsigned mode = rng() % 20;
  OggFile file;
  if (mode < 11 && ParseOgg(data, size, &file) && MutatePackets(&file, maxSize, rng)) {
    const Bytes out = BuildOgg(file);
    if (!out.empty() && out.size() <= maxSize) {
      std::memcpy(data, out.data(), out.size());
      return out.size();
    }
  }
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (mode < 18) {
    // Renumbering changes header bytes that the checksum covers, so it must run before the
    // checksums are recomputed.
    if (mode % 2 == 0) FixOggSequence(data, size);
    FixOggChecksums(data, size);
  }
  return size;
}

size_t CrossOverOgg(const uint8_t* a, size_t sizeA, const uint8_t* b, size_t sizeB, uint8_t* out,
                    size_t maxOut, unsigned seed) {
  Rng rng(seed);
  if (Plain()) return PlainCrossOver(a, sizeA, b, sizeB, out, maxOut, rng);
  OggFile fa, fb;
  if (!ParseOgg(a, sizeA, &fa) || !ParseOgg(b, sizeB, &fb)) return 0;
  // One file's headers (and perhaps some audio) with the other's audio.
  const size_t keep = std::min(fa.packets.size(), 1 + Pick(rng, fa.packets.size()));
  const size_t from = Pick(rng, fb.packets.size() + 1);
  fa.packets.resize(keep);
  fa.packets.insert(fa.packets.end(), fb.packets.begin() + static_cast<std::ptrdiff_t>(from),
                    fb.packets.end());
  // BuildOgg paginates afresh under a's serial, so page numbers and checksums are consistent.
  return CopyOut(BuildOgg(fa), out, maxOut);
}

}  // namespace fuzz
