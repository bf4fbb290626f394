// Pure rules of the picture: what the converter's description of the input
// says about the video stream a conversion converts, and the largest
// picture the output may have.
#pragma once

#include <string>

// How the picture's light is coded. Only the two HDR transfers matter: a
// screen that is not HDR shows them grey and dark unless they are mapped.
enum class ColourTransfer { kStandard, kPq, kHlg };

struct PictureFacts {
  ColourTransfer transfer = ColourTransfer::kStandard;
  // Whether the stream states its colour matrix and primaries ("unknown"
  // in FFmpeg's description when not).
  bool matrixStated = false;
  bool primariesStated = false;
  // Pictures a second as the encoder will be told: the stream's base rate
  // ("tbr"), or its average ("fps") where FFmpeg prefers that; 0 when
  // neither is stated.
  double frameRate = 0;
  // What the stream's side data says of its light, in cd/m2: the
  // brightest pixel (Content Light Level's MaxCLL) and the mastering
  // display's peak; 0 when not said.
  double maxCll = 0;
  double masteringPeak = 0;
};

// The line of the first stream of `kind` ("Video", "Audio") of the first
// input, cover pictures ("(attached pic)") passed over; `next` is where the
// description goes on after it. Empty when there is none.
std::string FirstStreamLine(const std::string& description, const char* kind, size_t& next);

// Of the first video stream of the first input that is not a cover
// picture ("(attached pic)"). Nothing known (no such stream, no colour
// information, an empty text) gives the defaults.
PictureFacts ParsePictureFacts(const std::string& description);

// The brightest light of an HDR picture, in cd/m2, that the tone map rolls
// the highlights off to: PQ's stated MaxCLL, else its mastering display's
// peak, else 1000; HLG's nominal 1000. A stated value below SDR white
// (203) says nothing usable; PQ ends at 10000.
double ContentPeak(const PictureFacts& picture);

// The output's picture fits into this box, turned to the picture's own
// orientation: 3840x2160 (4K), smaller for a rate at which 4K would need an
// H.264 level above 5.2 (its macroblock rate is 2,073,600 a second). The
// short side is even. A rate above 1000 is taken for a clock, not pictures.
struct PictureBox {
  int longSide = 3840;
  int shortSide = 2160;
};
PictureBox FitBox(double frameRate);
