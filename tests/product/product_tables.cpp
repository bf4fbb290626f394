// Prints the program's own tables as JSON, so the tests take every text, the
// window's layout, the fonts and the presets from the program instead of
// copies of their own:
//
//   qb_product_tables.exe             the tables, one JSON object
//   qb_product_tables.exe ask Q...    one JSON list: an answer per question
//
// A question is a kind and its arguments; texts come hex-encoded in UTF-8,
// so that no code page stands between the test and the program:
//   line INPUT OUTPUT PITCH   the converter's command line for that request
//   name INPUT PITCH          the output name derived from INPUT
//   label PITCH, field PITCH, row PITCH, ratio PITCH, code CODE, failure CODE
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ffmpeg_line.h"
#include "output_name.h"
#include "results.h"
#include "texts.h"
#include "transposition.h"
#include "utf8.h"
#include "window_ids.h"
#include "window_layout.h"

namespace {

std::wstring FromHex(const wchar_t* hex) {
  std::string bytes;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    const wchar_t pair[3] = {hex[i], hex[i + 1], 0};
    bytes += static_cast<char>(std::wcstol(pair, nullptr, 16));
  }
  if (bytes.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
  return w;
}

// A JSON string; units that UTF-8 cannot carry (a lone surrogate) as \u escapes.
std::string Json(const std::wstring& w) {
  std::string out = "\"";
  for (size_t i = 0; i < w.size(); ++i) {
    const wchar_t c = w[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      out += Utf8(w.substr(i, 2));
      ++i;
    } else if (c == L'"' || c == L'\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || high || low) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += Utf8(std::wstring(1, c));
    }
  }
  return out + "\"";
}

std::string Json(const char* s) { return Json(std::wstring(s, s + std::strlen(s))); }

const char* FontName(ControlFont font) {
  switch (font) {
    case ControlFont::kDefault: return "default";
    case ControlFont::kTitle: return "title";
    case ControlFont::kHeading: return "heading";
    case ControlFont::kDisplay: return "display";
    case ControlFont::kConvert: return "convert";
    case ControlFont::kProgress: return "progress";
    case ControlFont::kLink: return "link";
  }
  return "?";
}

void PrintTables() {
  std::string out = "{\"texts\":{";
  bool first = true;
  // Every name of texts.h, listed from it by the build.
#define QB_TEXT(name)                                                \
  out += std::string(first ? "" : ",") + Json(#name) + ":" +         \
         Json(std::wstring(name, sizeof name / sizeof name[0] - 1)); \
  first = false;
#include "texts_list.h"
#undef QB_TEXT
  out += "},\"window\":{\"class\":" + Json(kWindowClassName) + ",\"title\":" + Json(kWindowTitle) +
         ",\"style\":" + std::to_string(kMainWindowStyle) + ",\"size\":[" +
         std::to_string(kMainWindowWidth) + "," + std::to_string(kMainWindowHeight) +
         "],\"face\":" + Json(kFontFace) + "}";
  out += ",\"fonts\":{";
  for (int f = 0; f < static_cast<int>(sizeof kFonts / sizeof kFonts[0]); ++f)
    out += std::string(f ? "," : "") + Json(FontName(static_cast<ControlFont>(f))) + ":[" +
           std::to_string(kFonts[f].height) + "," + std::to_string(kFonts[f].weight) + "," +
           (kFonts[f].italic ? "true" : "false") + "]";
  out += "},\"controls\":[";
  first = true;
  for (const ControlRow& c : kControls) {
    out += std::string(first ? "" : ",") + "{\"name\":" + Json(c.name) + ",\"cls\":" + Json(c.cls) +
           ",\"text\":" + Json(c.text) + ",\"style\":" + std::to_string(c.style) +
           ",\"x\":" + std::to_string(c.x) + ",\"y\":" + std::to_string(c.y) +
           ",\"w\":" + std::to_string(c.width) + ",\"h\":" + std::to_string(c.height) +
           ",\"id\":" + std::to_string(c.id) + ",\"font\":" + Json(FontName(c.font)) + "}";
    first = false;
  }
  out += "],\"presets\":[";
  for (int row = 0; row < kPresetRows; ++row)
    out += std::string(row ? "," : "") + "{\"label\":" + Json(kPresetTable[row].label) +
           ",\"shift\":" + (row ? std::to_string(kPresetTable[row].shift) : "null") + "}";
  out += "],\"link\":{\"label\":" + Json(kLinkLabelText) + ",\"address\":" + Json(kLinkAddress) +
         "},\"path_field_units\":" + std::to_string(kPathFieldChars) + ",\"custom_range\":[" +
         std::to_string(kCustomValueMin) + "," + std::to_string(kCustomValueMax) +
         "],\"custom_field_units\":" + std::to_string(kCustomFieldChars) + "}\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

int32_t Number(const wchar_t* text) {
  return static_cast<int32_t>(std::wcstoll(text, nullptr, 10));
}

// One answer, or empty with *used 0 for an unknown kind or too few arguments.
std::string Answer(int argc, wchar_t** argv, int at, int* used) {
  const std::wstring kind = argv[at];
  const int left = argc - at - 1;
  auto take = [&](int n) {
    *used = left >= n ? n + 1 : 0;
    return left >= n;
  };
  if (kind == L"line" && take(3)) {
    const ConversionRequest request{FromHex(argv[at + 1]), FromHex(argv[at + 2]),
                                    Number(argv[at + 3])};
    return Json(BuildFFmpegCommandLine(request));
  }
  if (kind == L"name" && take(2))
    return Json(MakeOutputName(FromHex(argv[at + 1]), Number(argv[at + 2])));
  if (kind == L"label" && take(1)) return Json(PitchLabelText(Number(argv[at + 1])));
  if (kind == L"field" && take(1)) return Json(PitchFieldText(Number(argv[at + 1])));
  if (kind == L"row" && take(1)) return std::to_string(PresetRowForPitch(Number(argv[at + 1])));
  if (kind == L"ratio" && take(1)) return Json(PitchRatioText(Number(argv[at + 1])));
  const uint32_t code =
      at + 1 < argc ? static_cast<uint32_t>(std::wcstoull(argv[at + 1], nullptr, 0)) : 0;
  if (kind == L"code" && take(1)) return Json(ResultCodeText(code));
  if (kind == L"failure" && take(1)) return Json(FailureCodeText(code));
  *used = 0;
  return {};
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 1) {
    PrintTables();
    return 0;
  }
  if (std::wcscmp(argv[1], L"ask") != 0) {
    std::fwprintf(stderr, L"usage: qb_product_tables [ask KIND ARGS...]\n");
    return 64;
  }
  std::string out = "[";
  for (int at = 2; at < argc;) {
    int used = 0;
    const std::string answer = Answer(argc, argv, at, &used);
    if (!used) {
      std::fwprintf(stderr, L"qb_product_tables: cannot answer %ls\n", argv[at]);
      return 64;
    }
    out += std::string(at > 2 ? "," : "") + answer;
    at += used;
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
