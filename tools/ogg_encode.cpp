/*
 * Encodes interleaved float samples into an in-memory Ogg Vorbis file with libvorbis in VBR mode.
 * The three header packets are flushed into their own pages first. Audio then goes to the encoder
 * in chunks of up to 4096 frames, and each finished packet is paged into the same output vector. A
 * channel count, rate or quality the encoder rejects returns an empty vector.
 */
#include "tools/ogg_encode.h"

#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <cstring>

namespace {

void AppendPage(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeOggVorbis(const std::vector<float>& interleaved, int channels, int rate,
                                     float quality) {
  std::vector<uint8_t> out;
  // Only mono and stereo are accepted.
  if (channels < 1 || channels > 2 || rate <= 0) return out;

  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x51564f58);  // fixed serial: the output is deterministic

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing right after the headers ends their pages, so the first audio packet starts on a new
  // page.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPage(&out, page);

  // A trailing partial frame, left over when the sample count is not a multiple of channels, is
  // dropped by the division.
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const size_t chunk = 4096;
  size_t done = 0;
  bool eos = false;
  while (!eos) {
    const size_t n = frames - done < chunk ? frames - done : chunk;
    // A write of zero frames marks the end of input, so the encoder emits its last packets with
    // the end-of-stream flag. An empty input reaches this on the first pass.
    if (n == 0) {
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      // Vorbis takes one buffer per channel, so the samples are de-interleaved here.
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] =
              interleaved[(done + i) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(&out, page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
    if (n == 0 && !eos) {
      // Everything has been handed over; flush what is left.
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(&out, page);
      eos = true;
    }
  }

  // Cleared in the reverse order of initialisation.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
