// libwebp without its lossy VP8 encoder and decoder (web/libraries.cmake leaves their files out):
// the entry points the rest of libwebp names, each failing as if the lossy bitstream could not be
// made or read. Every form writes lossless WebP only, and its animations are never mixed, so none
// of these runs; the module's tests compare every WebP form with the native converter's bytes.
#include <string.h>

#include "src/dec/vp8_dec.h"
#include "src/dec/vp8i_dec.h"
#include "src/dsp/dsp.h"
#include "src/enc/vp8i_enc.h"

// The encoder's lossy path (WebPEncode with config->lossless == 0).
void VP8EncDspInit(void) {}
void VP8EncDspCostInit(void) {}
void VP8DefaultProbas(VP8Encoder* const enc) { (void)enc; }
void VP8TBufferInit(VP8TBuffer* const b, int page_size) {
  (void)page_size;
  memset(b, 0, sizeof(*b));
}
void VP8TBufferClear(VP8TBuffer* const b) { (void)b; }
void VP8EncInitAlpha(VP8Encoder* const enc) { (void)enc; }
int VP8EncStartAlpha(VP8Encoder* const enc) { (void)enc; return 0; }
int VP8EncFinishAlpha(VP8Encoder* const enc) { (void)enc; return 0; }
int VP8EncDeleteAlpha(VP8Encoder* const enc) { (void)enc; return 1; }
int VP8EncAnalyze(VP8Encoder* const enc) { (void)enc; return 0; }
int VP8EncLoop(VP8Encoder* const enc) { (void)enc; return 0; }
int VP8EncTokenLoop(VP8Encoder* const enc) { (void)enc; return 0; }
int VP8EncWrite(VP8Encoder* const enc) { (void)enc; return 0; }
void VP8EncFreeBitWriters(VP8Encoder* const enc) { (void)enc; }

// The decoder's: a VP8 (lossy) chunk is never recognised. VP8InitIoInternal, which the lossless
// decoder uses too, is libwebp's own.
int VP8GetInfo(const uint8_t* data, size_t data_size, size_t chunk_size, int* const width, int* const height) {
  (void)data, (void)data_size, (void)chunk_size, (void)width, (void)height;
  return 0;
}
int VP8InitIoInternal(VP8Io* const io, int version) {
  if (WEBP_ABI_IS_INCOMPATIBLE(version, WEBP_DECODER_ABI_VERSION)) return 0;
  if (io != NULL) memset(io, 0, sizeof(*io));
  return 1;
}
VP8Decoder* VP8New(void) { return NULL; }
void VP8Delete(VP8Decoder* const dec) { (void)dec; }
int VP8GetHeaders(VP8Decoder* const dec, VP8Io* const io) { (void)dec, (void)io; return 0; }
int VP8Decode(VP8Decoder* const dec, VP8Io* const io) { (void)dec, (void)io; return 0; }
int VP8GetThreadMethod(const WebPDecoderOptions* const options, const WebPHeaderStructure* const headers, int width,
                       int height) {
  (void)options, (void)headers, (void)width, (void)height;
  return 0;
}
void VP8InitDithering(const WebPDecoderOptions* const options, VP8Decoder* const dec) { (void)options, (void)dec; }
