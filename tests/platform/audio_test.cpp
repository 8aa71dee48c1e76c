// The sound operations and the mixer, driven directly through plat::MixAudio
// with Ogg files encoded here from synthesized tones.
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_ogg.h"
#include "platform/internal.h"
#include "platform/platform.h"
#include "platform/probe.h"
#include "tools/ogg_encode.h"

namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = plat::kMixRate;

// Interleaved sine: left at `amp`, right (stereo) at half of it.
std::vector<float> Tone(int rate, int channels, int64_t frames, double hz, double amp) {
  std::vector<float> pcm;
  pcm.reserve(static_cast<size_t>(frames * channels));
  for (int64_t i = 0; i < frames; ++i) {
    const float s = static_cast<float>(amp * std::sin(2 * kPi * hz * i / rate));
    pcm.push_back(s);
    if (channels == 2) pcm.push_back(s * 0.5f);
  }
  return pcm;
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// One Ogg page (payload under 255 bytes) that begins and ends its stream.
std::vector<uint8_t> OggPage(const std::string& payload) {
  std::vector<uint8_t> page = {'O', 'g', 'g', 'S', 0, 0x06};
  page.resize(26, 0);  // granule position, serial, page number, checksum: all 0 for now
  page.push_back(1);
  page.push_back(static_cast<uint8_t>(payload.size()));
  page.insert(page.end(), payload.begin(), payload.end());
  uint32_t crc = 0;
  for (uint8_t b : page) {
    crc ^= static_cast<uint32_t>(b) << 24;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) page[22 + i] = static_cast<uint8_t>(crc >> (8 * i));
  return page;
}

struct OggFixture {
  std::string path;
  int rate;
  int channels;
  int64_t frames;
  std::vector<uint8_t> bytes;
};

// The test files, encoded once per run (the long one takes the most time).
struct Fixtures {
  fs::path dir;
  OggFixture stereo44;   // 0.5 s, 440 Hz, decoded whole
  OggFixture mono22;     // 0.5 s, 22050 Hz mono, decoded whole
  OggFixture long22;     // 10.5 s, 22050 Hz mono, streamed
  OggFixture loud44;     // 0.3 s at 0.9 of full scale
  OggFixture tenSec8k;   // exactly 10 s at 8000 Hz: decoded whole
  OggFixture overTen8k;  // 10 s and one frame: streamed

  OggFixture Make(const std::string& name, int rate, int channels, int64_t frames, double hz,
                  double amp, float quality) {
    OggFixture f{(dir / name).string(), rate, channels, frames, {}};
    f.bytes = EncodeOggVorbis(Tone(rate, channels, frames, hz, amp), channels, rate, quality);
    WriteBytes(f.path, f.bytes);
    return f;
  }

  Fixtures() {
    dir = fs::temp_directory_path() / ("quenda-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    stereo44 = Make("stereo44.ogg", 44100, 2, 22050, 440, 0.5, 0.4f);
    mono22 = Make("mono22.ogg", 22050, 1, 11025, 330, 0.5, 0.4f);
    long22 = Make("long22.ogg", 22050, 1, 231525, 330, 0.5, 0.0f);
    loud44 = Make("loud44.ogg", 44100, 1, 13230, 440, 0.9, 0.4f);
    tenSec8k = Make("ten8k.ogg", 8000, 1, 80000, 200, 0.5, 0.0f);
    overTen8k = Make("over8k.ogg", 8000, 1, 80001, 200, 0.5, 0.0f);
  }
  ~Fixtures() { fs::remove_all(dir); }
};

const Fixtures& Files() {
  static Fixtures fixtures;
  return fixtures;
}

// Mixes `frames` frames in blocks of `block`, as a backend would.
std::vector<float> Mix(int64_t frames, int block = 735) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  for (int64_t done = 0; done < frames; done += block) {
    const int n = static_cast<int>(std::min<int64_t>(block, frames - done));
    plat::MixAudio(out.data() + done * 2, n);
  }
  return out;
}

int64_t PositionOf(int32_t h, int voice = 0) {
  return inspect::GetSoundInfo(h).voices.at(static_cast<size_t>(voice)).position;
}

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Files();
    plat::ReleaseAllSounds();
    inspect::RecordSoundLog(true);
  }
  void TearDown() override {
    plat::ReleaseAllSounds();
    inspect::RecordSoundLog(false);
  }
  static int32_t Load(const OggFixture& f, int buffers = 1) {
    return LoadSoundFile(f.path.c_str(), buffers);
  }
};

// ---- volume law ----

using AudioVolume = AudioTest;

TEST_F(AudioVolume, LawTable) {
  struct Case {
    int v;
    double db;  // NAN: silence (v 1 and 2 give -120 and -105 dB, below -100)
    int stored;
  };
  const Case cases[] = {
      {0, NAN, 0},     {1, NAN, 1},  {2, NAN, 2},     {3, -96.470946, 3}, {127, -15.136823, 127},
      {255, 0.0, 255}, {-7, NAN, 0}, {300, 0.0, 255},
  };
  const int32_t h = Load(Files().stereo44);
  ASSERT_GT(h, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    const double expected = std::isnan(c.db) ? 0.0 : std::pow(10.0, c.db / 20.0);
    EXPECT_NEAR(inspect::VolumeToGain(c.v), expected, expected * 1e-4);
    EXPECT_EQ(SetSoundVolume(c.v, h), 0);
    const inspect::SoundInfo info = inspect::GetSoundInfo(h);
    EXPECT_EQ(info.volume, c.stored);
    EXPECT_DOUBLE_EQ(info.gain, inspect::VolumeToGain(c.v));
  }
  EXPECT_GT(inspect::VolumeToGain(3), 0.0);  // the quietest audible volume
}

TEST_F(AudioVolume, MixedLevelFollowsGain) {
  const int32_t h = Load(Files().stereo44);
  ASSERT_EQ(PlaySoundHandle(h, PlayOnce, true), 0);
  const std::vector<float> full = Mix(4000);
  for (int v : {127, 3}) {
    SCOPED_TRACE(v);
    SetSoundVolume(v, h);
    PlaySoundHandle(h, PlayOnce, true);
    const std::vector<float> quiet = Mix(4000);
    const double g = inspect::VolumeToGain(v);
    for (size_t i = 0; i < full.size(); ++i) ASSERT_NEAR(quiet[i], full[i] * g, 1e-6) << i;
  }
}

TEST_F(AudioVolume, SilentVolumesKeepPlaying) {
  const int32_t h = Load(Files().stereo44);
  for (int v : {0, 2}) {
    SCOPED_TRACE(v);
    SetSoundVolume(v, h);
    PlaySoundHandle(h, PlayLoop, true);
    const std::vector<float> out = Mix(3000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(PositionOf(h), 3000);
    EXPECT_EQ(IsSoundPlaying(h), 1);
  }
}

// ---- loading ----

using AudioLoad = AudioTest;

TEST_F(AudioLoad, FormatBuffersAndStreaming) {
  struct Case {
    const OggFixture* file;
    int buffers;
    size_t voices;
    bool streamed;
  };
  const Fixtures& f = Files();
  const Case cases[] = {
      {&f.stereo44, 0, 1, false}, {&f.stereo44, 2, 2, false}, {&f.mono22, 3, 3, false},
      {&f.mono22, 9, 3, false},   {&f.long22, 3, 3, true},    {&f.tenSec8k, 1, 1, false},
      {&f.overTen8k, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file->path + " buffers " + std::to_string(c.buffers));
    const int32_t h = Load(*c.file, c.buffers);
    ASSERT_GT(h, 0);
    const inspect::SoundInfo info = inspect::GetSoundInfo(h);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.sampleRate, c.file->rate);
    EXPECT_EQ(info.lengthFrames, c.file->frames);
    EXPECT_EQ(info.voices.size(), c.voices);
    EXPECT_EQ(info.streamed, c.streamed);
    EXPECT_EQ(info.volume, 255);
    EXPECT_EQ(info.loopPointFrames, 0);
    EXPECT_EQ(IsSoundPlaying(h), 0);
  }
}

TEST_F(AudioLoad, BadFilesFail) {
  const std::vector<uint8_t>& good = Files().long22.bytes;
  // Offsets of the Ogg pages, to cut or drop whole pages.
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= good.size(); ++i)
    if (std::equal(good.begin() + i, good.begin() + i + 4, "OggS")) pages.push_back(i);
  ASSERT_GE(pages.size(), 4u);
  const size_t lastPage = pages.back();
  const size_t midPage = pages[pages.size() / 2];
  const size_t nextPage = pages[pages.size() / 2 + 1];

  std::vector<uint8_t> flipped = good;
  flipped[(midPage + nextPage) / 2] ^= 0x40;
  std::vector<uint8_t> dropped(good.begin(), good.begin() + midPage);
  dropped.insert(dropped.end(), good.begin() + nextPage, good.end());
  std::vector<uint8_t> prefixed = {'R', 'I', 'F', 'F'};
  prefixed.insert(prefixed.end(), good.begin(), good.end());
  const std::string opusHead("OpusHead\x01\x02\x38\x01\x80\xBB\0\0\0\0\0", 19);

  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"garbage", std::vector<uint8_t>(5000, 0x5A)},
      {"half", {good.begin(), good.begin() + good.size() / 2}},
      {"cut at a page", {good.begin(), good.begin() + lastPage}},
      {"headers only", {good.begin(), good.begin() + pages[2]}},
      {"flipped byte", flipped},
      {"page missing", dropped},
      {"junk before", prefixed},
      {"ogg, not vorbis", OggPage(opusHead)},
  };

  const fs::path dir = Files().dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / ("bad-" + std::to_string(&c - cases.data()) + ".ogg")).string();
    WriteBytes(path, c.bytes);
    EXPECT_EQ(LoadSoundFile(path.c_str(), 2), -1);
    EXPECT_EQ(inspect::SoundLog().back(), "load -1 " + path + " 2");
    fs::remove(path);
  }
  EXPECT_EQ(LoadSoundFile((dir / "missing.ogg").string().c_str(), 1), -1);
  EXPECT_EQ(LoadSoundFile(dir.string().c_str(), 1), -1);  // a folder
  EXPECT_EQ(LoadSoundFile(static_cast<const char*>(nullptr), 1), -1);
  EXPECT_GT(Load(Files().stereo44), 0);  // failures leave the mixer working
}

TEST_F(AudioLoad, WidePath) {
  const fs::path path = Files().dir / fs::path(u8"t\u00F4ne.ogg");  // UTF-8 on every system
  WriteBytes(path, Files().mono22.bytes);
  const std::string dir = Files().dir.string();
  const std::u16string wide = std::u16string(dir.begin(), dir.end()) + u"/t\u00F4ne.ogg";
  const int32_t h = LoadSoundFile(wide.c_str(), 2);
  EXPECT_GT(h, 0);
  EXPECT_EQ(inspect::SoundLog().back(),
            "load " + std::to_string(h) + " " + dir + "/t\xC3\xB4ne.ogg 2");
  EXPECT_EQ(LoadSoundFile(u"/no/such/file.ogg", 1), -1);
  fs::remove(path);
}

// ---- damaged and unsupported files ----

// The packets of a one-stream Ogg file, and the file made again from them with
// fresh pages (good checksums whatever the packets hold).
std::vector<ogg_packet> Packets(const std::vector<uint8_t>& file,
                                std::vector<std::vector<uint8_t>>* store, int* serial) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* buffer = ogg_sync_buffer(&sync, static_cast<long>(file.size()));
  std::copy(file.begin(), file.end(), buffer);
  ogg_sync_wrote(&sync, static_cast<long>(file.size()));
  ogg_stream_state stream;
  ogg_page page;
  std::vector<ogg_packet> packets;
  for (bool first = true; ogg_sync_pageout(&sync, &page) == 1; first = false) {
    if (first) ogg_stream_init(&stream, *serial = ogg_page_serialno(&page));
    ogg_stream_pagein(&stream, &page);
    ogg_packet packet;
    while (ogg_stream_packetout(&stream, &packet) == 1) {
      store->emplace_back(packet.packet, packet.packet + packet.bytes);
      packets.push_back(packet);
    }
  }
  for (size_t i = 0; i < packets.size(); ++i) packets[i].packet = (*store)[i].data();
  ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return packets;
}

std::vector<uint8_t> Paginate(std::vector<ogg_packet> packets, int serial) {
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  std::vector<uint8_t> out;
  auto take = [&](bool flush) {
    ogg_page page;
    while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  for (size_t i = 0; i < packets.size(); ++i) {
    ogg_stream_packetin(&stream, &packets[i]);
    take(i == 2);  // the headers end on a page of their own
  }
  take(true);
  ogg_stream_clear(&stream);
  return out;
}

// Bits of a packet, least significant first, as Vorbis packs them.
class BitWriter {
 public:
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i, ++bit_) {
      if (bit_ / 8 >= bytes.size()) bytes.push_back(0);
      if ((v >> i) & 1) bytes[bit_ / 8] |= static_cast<uint8_t>(1 << (bit_ % 8));
    }
  }
  void Copy(const std::vector<uint8_t>& from, size_t begin, size_t end) {
    for (size_t b = begin; b < end; ++b) Put((from[b / 8] >> (b % 8)) & 1, 1);
  }
  std::vector<uint8_t> bytes;

 private:
  size_t bit_ = 0;
};

// long22 with a setup header that libvorbis accepts but cannot run: its first
// residue turned into type 0 and one of its vector books given no dimension
// (and a value list of entries x 0 values). Every packet that uses the book
// divides by zero inside the decoder.
std::vector<uint8_t> DamagedSetupFile() {
  std::vector<std::vector<uint8_t>> store;
  int serial = 0;
  std::vector<ogg_packet> packets = Packets(Files().long22.bytes, &store, &serial);
  const std::vector<uint8_t>& setup = store.at(2);
  plat::audio::VorbisSetup layout;
  EXPECT_TRUE(plat::audio::ParseVorbisSetup(setup.data(), setup.size(), &layout));
  const plat::audio::VorbisSetup::Residue& residue = layout.residues.at(0);
  const plat::audio::VorbisSetup::Book& book = layout.books.at(residue.books.at(0));
  EXPECT_GE(book.dim, 1);
  BitWriter w;
  w.Copy(setup, 0, book.dimBit);
  w.Put(0, 16);  // dimension 0
  w.Copy(setup, book.dimBit + 16, book.mapTypeBit);
  w.Put(2, 4);  // values listed one by one: entries x 0 of them
  w.Copy(setup, book.mapTypeBit + 4, book.valuesBegin);
  w.Copy(setup, book.valuesEnd, residue.typeBit);
  w.Put(0, 16);  // residue type 0
  w.Copy(setup, residue.typeBit + 16, layout.bits);
  store[2] = w.bytes;
  packets[2].packet = store[2].data();
  packets[2].bytes = static_cast<long>(store[2].size());
  return Paginate(packets, serial);
}

#ifndef _WIN32
// Decodes the whole file with plain libvorbisfile in a child process: true
// when the child finished cleanly (neither a signal, a sanitizer's report nor
// 10 s without an end).
bool LibvorbisSurvives(const std::vector<uint8_t>& file) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    OggVorbis_File vf;
    if (f == nullptr || ov_open(f, &vf, nullptr, 0) != 0) _exit(3);
    float** pcm;
    int link;
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &link)) != 0;)
      if (n < 0 && n != OV_HOLE) _exit(2);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
#endif

TEST_F(AudioLoad, DamagedSetupHeaderIsRefusedBeforeItCrashes) {
  const std::vector<uint8_t> damaged = DamagedSetupFile();
#ifndef _WIN32  // (Windows has no fork)
  EXPECT_TRUE(LibvorbisSurvives(Files().long22.bytes));
  EXPECT_FALSE(LibvorbisSurvives(damaged));  // the decoder itself dies on it
#endif
  const std::string path = (Files().dir / "damaged-setup.ogg").string();
  WriteBytes(path, damaged);
  EXPECT_EQ(LoadSoundFile(path.c_str(), 3), -1);
  EXPECT_STREQ(LoadFailureReason(), "damaged Vorbis setup header");
  fs::remove(path);
  EXPECT_GT(Load(Files().long22), 0);
}

TEST_F(AudioLoad, RatesOutsideTheMixerAreRefused) {
  // The identification header (the first page, alone) holds the rate at
  // bytes 12..15 of its packet.
  struct Case {
    uint32_t rate;
    bool loads;
  };
  const Case cases[] = {{7999, false},       {8000, true},        {192000, true},
                        {192001, false},     {2000000000, false}, {0x80000000u, false},
                        {0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    std::vector<uint8_t> bytes = Files().mono22.bytes;
    const long header = 27 + bytes[26];
    long bodyLength = 0;
    for (int i = 0; i < bytes[26]; ++i) bodyLength += bytes[27 + i];
    for (int i = 0; i < 4; ++i) bytes[header + 12 + i] = static_cast<uint8_t>(c.rate >> (8 * i));
    ogg_page first{bytes.data(), header, bytes.data() + header, bodyLength};
    ogg_page_checksum_set(&first);
    const std::string path = (Files().dir / "rate.ogg").string();
    WriteBytes(path, bytes);
    const int32_t h = LoadSoundFile(path.c_str(), 1);
    EXPECT_EQ(h > 0, c.loads);
    if (c.loads) {
      EXPECT_EQ(inspect::GetSoundInfo(h).sampleRate, static_cast<int>(c.rate));
    } else {
      EXPECT_EQ(std::string(LoadFailureReason()),
                "sample rate " + std::to_string(c.rate) + " Hz is not supported");
    }
    fs::remove(path);
  }
}

TEST_F(AudioLoad, StreamEndsWhereTheDecoderFails) {
  // A file that would not load (a page is missing), opened as a stream anyway:
  // what comes before the gap plays; at the gap the stream ends rather than
  // decoding on in silence; asking for an earlier frame seeks and plays again.
  const std::vector<uint8_t>& good = Files().long22.bytes;
  std::vector<size_t> pages;
  for (size_t i = 0; i + 4 <= good.size(); ++i)
    if (std::equal(good.begin() + i, good.begin() + i + 4, "OggS")) pages.push_back(i);
  ASSERT_GE(pages.size(), 5u);
  std::vector<uint8_t> gap(good.begin(), good.begin() + pages[3]);
  gap.insert(gap.end(), good.begin() + pages[4], good.end());
  auto stream = plat::audio::OggStream::Open(gap.data(), gap.size());
  ASSERT_NE(stream, nullptr);
  int64_t last = -1;
  while (stream->Frame(last + 1) != nullptr) ++last;
  EXPECT_GT(last, 4096);
  EXPECT_LT(last, Files().long22.frames - 1);
  EXPECT_EQ(stream->Frame(last + 2), nullptr);
  EXPECT_EQ(stream->Frame(Files().long22.frames - 1), nullptr);
  EXPECT_NE(stream->Frame(0), nullptr);
  EXPECT_NE(stream->Frame(last), nullptr);
}

TEST_F(AudioLoad, FilesOverTheSizeBoundAreRefused) {
  const std::string path = (Files().dir / "huge.ogg").string();
  WriteBytes(path, Files().mono22.bytes);
  fs::resize_file(path, plat::audio::kMaxSoundFileBytes + 1);  // sparse: cheap to make
  EXPECT_EQ(LoadSoundFile(path.c_str(), 1), -1);
  EXPECT_STREQ(LoadFailureReason(), "larger than 32 MiB");
  EXPECT_EQ(LoadSoundFile((Files().dir / "none.ogg").string().c_str(), 1), -1);
  EXPECT_STREQ(LoadFailureReason(), "No such file or directory");
  fs::remove(path);
}

// ---- playback, alike for decoded and streamed sounds ----

struct PlaybackCase {
  const char* name;
  const OggFixture* (*file)();
  int64_t loopMs;
};

void PrintTo(const PlaybackCase& c, std::ostream* os) { *os << c.name; }

const PlaybackCase kPlaybackCases[] = {
    {"Decoded44Stereo", [] { return &Files().stereo44; }, 200},
    {"Decoded22Mono", [] { return &Files().mono22; }, 200},
    {"Streamed22Mono", [] { return &Files().long22; }, 10000},
};

class AudioPlayback : public AudioTest, public ::testing::WithParamInterface<PlaybackCase> {
 protected:
  const OggFixture& File() const { return *GetParam().file(); }
  // Source frames played in `out` output frames (the fixtures run at 44100 or 22050 Hz).
  int64_t Source(int64_t out) const { return out * File().rate / kRate; }
  int64_t Output(int64_t source) const { return source * kRate / File().rate; }
};

TEST_P(AudioPlayback, PlaysOnceToTheEnd) {
  const int32_t h = Load(File());
  EXPECT_TRUE(inspect::GetSoundInfo(h).streamed == (File().frames > 10 * File().rate));
  ASSERT_EQ(PlaySoundHandle(h, PlayOnce, true), 0);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  const int64_t frames = Output(File().frames);
  Mix(frames - 1, 4096);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  EXPECT_EQ(PositionOf(h), File().frames - 1);
  Mix(1);
  EXPECT_EQ(IsSoundPlaying(h), 0);
  EXPECT_EQ(PositionOf(h), 0);  // a finished buffer is back at the start
  const std::vector<float> after = Mix(100);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float s) { return s == 0.0f; }));
}

TEST_P(AudioPlayback, LoopWrapsToLoopPoint) {
  const int32_t h = Load(File(), 3);
  ASSERT_EQ(SetSoundLoopPoint(GetParam().loopMs, h), 0);
  const int64_t loop = GetParam().loopMs * File().rate / 1000;
  EXPECT_EQ(inspect::GetSoundInfo(h).loopPointFrames, loop);
  ASSERT_EQ(PlaySoundHandle(h, PlayLoop, true), 0);
  const int64_t len = File().frames;
  const int64_t extra = 3000;  // source frames past the first end
  const std::vector<float> out = Mix(Output(len + extra), 4096);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  EXPECT_TRUE(inspect::GetSoundInfo(h).voices[0].looping);
  EXPECT_EQ(PositionOf(h), loop + extra);
  // What follows the wrap is what followed the loop point the first time.
  for (int64_t j = 0; j < Output(extra); ++j) {
    const size_t first = static_cast<size_t>((Output(loop) + j) * 2);
    const size_t again = static_cast<size_t>((Output(len) + j) * 2);
    ASSERT_NEAR(out[again], out[first], 1e-5) << j;
    ASSERT_NEAR(out[again + 1], out[first + 1], 1e-5) << j;
  }
  EXPECT_GT(*std::max_element(out.end() - 2000, out.end()), 0.2f);  // not silence
}

TEST_P(AudioPlayback, LoopPointAtOrPastEndLoopsToStart) {
  const int32_t h = Load(File());
  const int64_t lengthMs = File().frames * 1000 / File().rate;
  ASSERT_EQ(lengthMs * File().rate / 1000, File().frames);
  for (int64_t ms : {lengthMs, lengthMs + 1, int64_t{1} << 62}) {
    SCOPED_TRACE(ms);
    SetSoundLoopPoint(ms, h);
    PlaySoundHandle(h, PlayLoop, true);
    Mix(Output(File().frames + 500), 4096);
    EXPECT_EQ(PositionOf(h), 500);
  }
}

TEST_P(AudioPlayback, StopAndResumeGoOnFromTheSamePlace) {
  const int32_t h = Load(File(), 3);
  PlaySoundHandle(h, PlayLoop, true);
  const int64_t part = 6000;  // output frames between pauses
  const std::vector<float> reference = Mix(part * 4);
  StopSound(h);
  PlaySoundHandle(h, PlayLoop, true);  // a stopped buffer is free: it starts over
  EXPECT_EQ(PositionOf(h), 0);
  std::vector<float> paused;
  for (int i = 0; i < 4; ++i) {
    const std::vector<float> piece = Mix(part);
    paused.insert(paused.end(), piece.begin(), piece.end());
    ASSERT_EQ(StopSound(h), 0);
    const int64_t at = PositionOf(h);
    EXPECT_EQ(at, Source(part * (i + 1)) % File().frames);  // loops to the start
    EXPECT_EQ(IsSoundPlaying(h), 0);
    const std::vector<float> gap = Mix(1000);
    EXPECT_TRUE(std::all_of(gap.begin(), gap.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(PositionOf(h), at);
    ASSERT_EQ(PlaySoundHandle(h, PlayLoop, false), 0);
    EXPECT_EQ(PositionOf(h), at);
  }
  ASSERT_EQ(paused.size(), reference.size());
  for (size_t i = 0; i < reference.size(); ++i) ASSERT_NEAR(paused[i], reference[i], 1e-5) << i;
  // Only the buffer last started plays.
  const inspect::SoundInfo info = inspect::GetSoundInfo(h);
  EXPECT_TRUE(info.voices[0].playing);
  EXPECT_FALSE(info.voices[1].playing);
  EXPECT_FALSE(info.voices[2].playing);
}

TEST_P(AudioPlayback, ResumeAfterTheEndStartsOver) {
  const int32_t h = Load(File());
  PlaySoundHandle(h, PlayOnce, false);  // never started: plays from the start
  EXPECT_EQ(PositionOf(h), 0);
  Mix(Output(File().frames), 4096);
  ASSERT_EQ(IsSoundPlaying(h), 0);
  PlaySoundHandle(h, PlayOnce, false);
  EXPECT_EQ(IsSoundPlaying(h), 1);
  Mix(Output(100));
  EXPECT_EQ(PositionOf(h), 100);
}

TEST_P(AudioPlayback, FourthPlayRestartsTheOldestBuffer) {
  const int32_t h = Load(File(), 3);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(PlaySoundHandle(h, PlayOnce, true), 0);
    Mix(Output(1000));
  }
  auto positions = [h] {
    std::vector<int64_t> p;
    for (const inspect::VoiceInfo& v : inspect::GetSoundInfo(h).voices) {
      EXPECT_TRUE(v.playing);
      p.push_back(v.position);
    }
    return p;
  };
  EXPECT_EQ(positions(), (std::vector<int64_t>{3000, 2000, 1000}));
  PlaySoundHandle(h, PlayOnce, true);
  EXPECT_EQ(positions(), (std::vector<int64_t>{0, 2000, 1000}));
  Mix(Output(10));
  PlaySoundHandle(h, PlayLoop, true);
  EXPECT_EQ(positions(), (std::vector<int64_t>{10, 0, 1010}));
  // Resuming concerns the buffer last started: buffer 2 here.
  StopSound(h);
  PlaySoundHandle(h, PlayLoop, false);
  const inspect::SoundInfo info = inspect::GetSoundInfo(h);
  EXPECT_FALSE(info.voices[0].playing);
  EXPECT_TRUE(info.voices[1].playing);
  EXPECT_TRUE(info.voices[1].looping);
  EXPECT_FALSE(info.voices[2].playing);
}

TEST_P(AudioPlayback, BlockSizeDoesNotChangeTheSound) {
  const int32_t h = Load(File(), 2);
  SetSoundLoopPoint(GetParam().loopMs, h);
  const int64_t frames = Output(File().frames) + 5000;  // past one wrap
  PlaySoundHandle(h, PlayLoop, true);
  const std::vector<float> whole = Mix(frames, 1 << 20);
  for (int block : {1, 7, 735}) {
    SCOPED_TRACE(block);
    StopSound(h);
    PlaySoundHandle(h, PlayLoop, true);
    const std::vector<float> pieces = Mix(frames, block);
    for (size_t i = 0; i < whole.size(); ++i) ASSERT_NEAR(pieces[i], whole[i], 1e-5) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Audio, AudioPlayback, ::testing::ValuesIn(kPlaybackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- resampling and channels ----

using AudioMix = AudioTest;

TEST_F(AudioMix, RatesAndChannelsComeOutAtPitch) {
  struct Case {
    const OggFixture* file;
    double hz;
    float rightScale;
  };
  const Fixtures& f = Files();
  const Case cases[] = {{&f.stereo44, 440, 0.5f}, {&f.mono22, 330, 1.0f}, {&f.long22, 330, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file->path);
    const int32_t h = Load(*c.file);
    PlaySoundHandle(h, PlayOnce, true);
    const std::vector<float> out = Mix(kRate / 4);
    for (int k = 2000; k < kRate / 4; ++k) {  // past the encoder's start-up
      const float want = static_cast<float>(0.5 * std::sin(2 * kPi * c.hz * k / kRate));
      ASSERT_NEAR(out[2 * k], want, 0.03) << k;
      ASSERT_NEAR(out[2 * k + 1], want * c.rightScale, 0.03) << k;
    }
    ReleaseHandle(h);
  }
}

TEST_F(AudioMix, VoicesAddUpAndStayBelowFullScale) {
  // Two plays at volume 180 (gain 0.42) of a tone at 0.9: their sum, 0.76 at
  // its peaks, stays below the limiter's threshold and adds up exactly.
  const int32_t h = Load(Files().loud44, 2);
  SetSoundVolume(180, h);
  PlaySoundHandle(h, PlayOnce, true);
  const std::vector<float> one = Mix(5000);
  PlaySoundHandle(h, PlayOnce, true);
  PlaySoundHandle(h, PlayOnce, true);
  const std::vector<float> two = Mix(5000);
  for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(two[i], 2 * one[i]) << i;

  // Eighteen voices at 0.9 of full scale: far over, yet nothing comes out
  // above -1 dBFS, and the loudest peaks come out there.
  StopSound(h);
  std::vector<int32_t> many;
  for (int i = 0; i < 6; ++i) many.push_back(Load(Files().loud44, 3));
  for (int32_t m : many)
    for (int b = 0; b < 3; ++b) PlaySoundHandle(m, PlayOnce, true);
  const std::vector<float> out = Mix(5000, 1024);
  float loudest = 0.0f;
  for (float v : out) loudest = std::max(loudest, std::fabs(v));
  EXPECT_LE(loudest, 0.8912510f);
  EXPECT_GE(loudest, 0.88f);
}

TEST_F(AudioMix, QuietSoundPassesBitForBit) {
  // A 44100 Hz file at volume 255 comes out as its decoded samples, bit for
  // bit: both the first time, and after a mix far over full scale once the
  // limiter has let go (its release is over within a second).
  const OggFixture& f = Files().stereo44;
  std::vector<float> decoded;
  ASSERT_TRUE(plat::audio::DecodeOgg(f.bytes, &decoded));
  const int64_t frames = static_cast<int64_t>(decoded.size()) / 2;
  const int32_t h = Load(f);
  for (const bool afterLoud : {false, true}) {
    SCOPED_TRACE(afterLoud ? "after a loud mix" : "first");
    if (afterLoud) {
      const int32_t loud = Load(Files().loud44, 3);
      for (int b = 0; b < 3; ++b) PlaySoundHandle(loud, PlayOnce, true);
      Mix(Files().loud44.frames);
      Mix(kRate, 1024);  // a second of silence
    }
    PlaySoundHandle(h, PlayOnce, true);
    const std::vector<float> out = Mix(frames, 1024);
    ASSERT_EQ(out.size(), decoded.size());
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(std::memcmp(&out[i], &decoded[i], sizeof(float)), 0)
          << "sample " << i << ": " << out[i] << " instead of " << decoded[i];
  }
}

// ---- handles and the log ----

using AudioHandles = AudioTest;

TEST_F(AudioHandles, InvalidHandlesAndTypesDoNothing) {
  const int32_t released = Load(Files().mono22);
  ReleaseHandle(released);
  for (int32_t h : {-1, 0, 123456789, released}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(PlaySoundHandle(h, PlayOnce, true), -1);
    EXPECT_EQ(StopSound(h), -1);
    EXPECT_EQ(SetSoundVolume(100, h), -1);
    EXPECT_EQ(SetSoundLoopPoint(10, h), -1);
    EXPECT_EQ(IsSoundPlaying(h), -1);
    EXPECT_FALSE(inspect::GetSoundInfo(h).valid);
    EXPECT_EQ(ReleaseHandle(h), -1);
  }
  const int32_t h = Load(Files().mono22);
  for (int type : {0, 3, -1}) EXPECT_EQ(PlaySoundHandle(h, type, true), -1);
  EXPECT_EQ(IsSoundPlaying(h), 0);
}

TEST_F(AudioHandles, ReleasedHandleStaysInvalid) {
  const int32_t h = Load(Files().long22, 3);
  PlaySoundHandle(h, PlayLoop, true);
  Mix(1000);
  ASSERT_EQ(ReleaseHandle(h), 0);
  const std::vector<float> out = Mix(1000);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0.0f; }));
  EXPECT_EQ(IsSoundPlaying(h), -1);
  EXPECT_EQ(ReleaseHandle(h), -1);
  const int32_t again = Load(Files().long22, 3);
  EXPECT_GT(again, h);
  EXPECT_EQ(PlaySoundHandle(h, PlayLoop, true), -1);
  EXPECT_EQ(IsSoundPlaying(again), 0);
}

TEST_F(AudioHandles, LogHasOneLinePerOperation) {
  const int32_t h = Load(Files().mono22, 2);
  const std::string n = std::to_string(h);
  PlaySoundHandle(h, PlayOnce, true);
  PlaySoundHandle(h, PlayLoop, false);
  IsSoundPlaying(h);  // a question, not logged
  StopSound(h);
  SetSoundVolume(229, h);
  SetSoundLoopPoint(186852, h);
  StopSound(-1);
  ReleaseHandle(h);
  plat::ReleaseAllSounds();
  const std::vector<std::string> want = {
      "load " + n + " " + Files().mono22.path + " 2",
      "play " + n + " once start",
      "play " + n + " loop resume",
      "stop " + n,
      "volume " + n + " 229",
      "looppoint " + n + " 186852",
      "stop -1",
      "release " + n,
      "release all",
  };
  EXPECT_EQ(inspect::SoundLog(), want);
  inspect::ClearSoundLog();
  EXPECT_TRUE(inspect::SoundLog().empty());
}

TEST_F(AudioHandles, NothingIsRecordedUnlessAsked) {
  // The shipped game never asks: its volume steps every frame must not pile up.
  inspect::RecordSoundLog(false);
  const int32_t h = Load(Files().mono22, 2);
  for (int i = 0; i < 1000; ++i) SetSoundVolume(i % 256, h);
  PlaySoundHandle(h, PlayOnce, true);
  StopSound(h);
  EXPECT_TRUE(inspect::SoundLog().empty());
  inspect::RecordSoundLog(true);
  SetSoundVolume(5, h);
  EXPECT_EQ(inspect::SoundLog(), std::vector<std::string>{"volume " + std::to_string(h) + " 5"});
}

// ---- the mixer on its own thread, as with the audio device ----

using AudioThreads = AudioTest;

TEST_F(AudioThreads, OperationsRunAlongsideTheMixer) {
  const int32_t music = Load(Files().long22, 3);
  const int32_t effect = Load(Files().mono22, 2);
  SetSoundLoopPoint(10000, music);
  std::atomic<bool> done{false};
  std::atomic<int64_t> blocks{0};
  std::atomic<bool> outOfRange{false};
  std::thread mixer([&] {
    std::vector<float> out(2 * 512);
    while (!done) {
      plat::MixAudio(out.data(), 512);
      for (float s : out)
        if (!(s > -1.0f && s < 1.0f)) outOfRange = true;
      ++blocks;
    }
  });
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(PlaySoundHandle(music, PlayLoop, i % 7 == 0), 0);
    EXPECT_EQ(SetSoundVolume(i % 256, music), 0);
    EXPECT_EQ(PlaySoundHandle(effect, PlayOnce, true), 0);
    if (i % 3 == 0) {
      EXPECT_EQ(StopSound(music), 0);
    }
    if (i % 40 == 0) {
      const int32_t extra = Load(Files().long22, 2);
      EXPECT_EQ(PlaySoundHandle(extra, PlayOnce, true), 0);
      EXPECT_EQ(ReleaseHandle(extra), 0);
    }
    const int64_t seen = blocks;
    while (blocks < seen + 2) std::this_thread::yield();  // let the mixer run in between
  }
  done = true;
  mixer.join();
  EXPECT_FALSE(outOfRange);
  const inspect::SoundInfo info = inspect::GetSoundInfo(music);
  for (const inspect::VoiceInfo& v : info.voices) {
    EXPECT_GE(v.position, 0);
    EXPECT_LT(v.position, info.lengthFrames);
  }
  EXPECT_EQ(IsSoundPlaying(music), 1);  // the last operation on it was a play
}

}  // namespace
