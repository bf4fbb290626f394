// Acceptance of the command line by the real converter: a generated clip with
// a steady tone goes through the exact line the program builds, split the way
// the Windows C runtime splits it, and the output is measured.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "windows_argv.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::wstring>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kToneHz = 440.0;
constexpr double kClipSeconds = 8.5;
constexpr int kSampleRate = 44100;

// --- Text --------------------------------------------------------------------

std::wstring Utf8ToWide(const std::string& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra && i + k < s.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out += static_cast<wchar_t>(cp);
    i += extra + 1;
  }
  return out;
}

std::string WideToUtf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const char32_t cp = static_cast<char32_t>(wc);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// --- Windows argument splitting ------------------------------------------------

TEST(WindowsSplitter, DocumentedExamples) {
  const struct {
    const wchar_t* line;
    Args args;
  } cases[] = {
      {L"p \"a b c\" d e", {L"p", L"a b c", L"d", L"e"}},
      {L"p \"ab\\\"c\" \"\\\\\" d", {L"p", L"ab\"c", L"\\", L"d"}},
      {L"p a\\\\\\b d\"e f\"g h", {L"p", L"a\\\\\\b", L"de fg", L"h"}},
      {L"p a\\\\\\\"b c d", {L"p", L"a\\\"b", L"c", L"d"}},
      {L"p a\\\\\\\\\"b c\" d e", {L"p", L"a\\\\b c", L"d", L"e"}},
      {L"p a\"b\"\" c d", {L"p", L"ab\" c d"}},
      {L"p \"\" x \"\"", {L"p", L"", L"x", L""}},
      {L"\"C:\\Program Files\\a\\\" x\\\\\"", {L"C:\\Program Files\\a\\", L"x\\"}},
      {L"p\ta  \t b ", {L"p", L"a", L"b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.line), c.args) << c.line;
}

// The older runtimes end quoting at "" inside quotes; everything else alike.
TEST(WindowsSplitter, OlderRuntimeEndsQuotingAtDoubledQuote) {
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a\"\"b c\" d", ArgvRules::Since2008),
            (Args{L"p", L"a\"b c", L"d"}));
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a\"\"b c\" d", ArgvRules::Before2008),
            (Args{L"p", L"a\"b", L"c d"}));
  EXPECT_EQ(SplitWindowsCommandLine(L"p \"a b\" \\\"c", ArgvRules::Before2008),
            (Args{L"p", L"a b", L"\"c"}));
}

// --- Processes -------------------------------------------------------------------

struct RunResult {
  int exitCode = -1;  // negative: killed by that signal, or not started
  std::string out;
};

// Runs a program without a shell: stdin is empty, stderr goes to a log file,
// stdout is captured when asked for.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& stderrPath,
                     bool captureStdout) {
  RunResult result;
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Close-on-exec, so children started by other threads do not hold the
  // write end open and hide the end of the output.
  if (captureStdout && pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (captureStdout) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (captureStdout) {
    close(pipeFds[1]);
    if (spawned == 0) {
      char buf[65536];
      ssize_t got;
      while ((got = read(pipeFds[0], buf, sizeof buf)) > 0) result.out.append(buf, got);
    }
    close(pipeFds[0]);
  }
  if (spawned != 0) return result;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return result;
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return result;
}

// --- Probing ---------------------------------------------------------------------

struct Probe {
  bool ok = false;
  std::vector<std::pair<std::string, std::string>> streams;  // type, codec
  double duration = -1;
  std::vector<std::string> titles;  // every title tag, of the file or a stream
};

Probe ProbeFile(const fs::path& file, const fs::path& log) {
  Probe probe;
  const RunResult r =
      RunProgram({QB_FFPROBE, "-v", "error", "-show_entries",
                  "stream=codec_type,codec_name:stream_tags:format=duration:format_tags", "-of",
                  "default", file.string()},
                 log.string(), true);
  if (r.exitCode != 0) return probe;
  probe.ok = true;
  std::string type, codec;
  size_t start = 0;
  while (start < r.out.size()) {
    size_t end = r.out.find('\n', start);
    if (end == std::string::npos) end = r.out.size();
    const std::string line = r.out.substr(start, end - start);
    start = end + 1;
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
    std::string lowerKey = key;
    std::transform(lowerKey.begin(), lowerKey.end(), lowerKey.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (line == "[STREAM]") {
      type.clear();
      codec.clear();
    } else if (line == "[/STREAM]") {
      probe.streams.emplace_back(type, codec);
    } else if (key == "codec_type") {
      type = value;
    } else if (key == "codec_name") {
      codec = value;
    } else if (key == "duration") {
      probe.duration = std::strtod(value.c_str(), nullptr);
    } else if (lowerKey == "tag:title") {
      probe.titles.push_back(value);
    }
  }
  return probe;
}

// --- Frequency -------------------------------------------------------------------

double Hann(size_t i, size_t n) {
  return 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n - 1));
}

// Magnitude of the spectrum of already windowed samples at one frequency.
double Magnitude(const std::vector<double>& windowed, double hz, double rate) {
  const double step = -2 * kPi * hz / rate;
  const double rotRe = std::cos(step), rotIm = std::sin(step);
  double re = 0, im = 0, sumRe = 0, sumIm = 0;
  for (size_t i = 0; i < windowed.size(); ++i) {
    // Rotation by multiplication drifts; start again from the exact phase now and then.
    if (i % 4096 == 0) {
      re = std::cos(step * static_cast<double>(i));
      im = std::sin(step * static_cast<double>(i));
    }
    sumRe += windowed[i] * re;
    sumIm += windowed[i] * im;
    const double nextRe = re * rotRe - im * rotIm;
    im = re * rotIm + im * rotRe;
    re = nextRe;
  }
  return std::hypot(sumRe, sumIm);
}

void Fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> wl = std::polar(1.0, -2 * kPi / static_cast<double>(len));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= wl;
      }
    }
  }
}

// Strongest frequency above 20 Hz: an FFT peak finds it roughly, then the
// windowed spectrum of the whole signal is maximised around it, which is far
// finer than the FFT's bins.
double DominantFrequency(const std::vector<float>& samples, double rate) {
  if (samples.size() < 4096) return 0;
  double mean = 0;
  for (float s : samples) mean += s;
  mean /= static_cast<double>(samples.size());
  std::vector<double> x(samples.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = samples[i] - mean;

  size_t n = 1;
  while (n * 2 <= x.size() && n < (1u << 18)) n *= 2;
  std::vector<std::complex<double>> spectrum(n);
  for (size_t i = 0; i < n; ++i) spectrum[i] = x[i] * Hann(i, n);
  Fft(spectrum);
  const double binHz = rate / static_cast<double>(n);
  size_t peak = static_cast<size_t>(20 / binHz) + 1;
  for (size_t k = peak; k < n / 2 - 1; ++k) {
    if (std::abs(spectrum[k]) > std::abs(spectrum[peak])) peak = k;
  }

  for (size_t i = 0; i < x.size(); ++i) x[i] *= Hann(i, x.size());
  // The main lobe of the whole signal's window is at most two FFT bins wide
  // on each side, so the magnitude has one maximum within a bin of the peak.
  double lo = (static_cast<double>(peak) - 1) * binHz;
  double hi = (static_cast<double>(peak) + 1) * binHz;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = Magnitude(x, a, rate), fb = Magnitude(x, b, rate);
  while (hi - lo > 1e-5) {
    if (fa > fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - g * (hi - lo);
      fa = Magnitude(x, a, rate);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + g * (hi - lo);
      fb = Magnitude(x, b, rate);
    }
  }
  return (lo + hi) / 2;
}

double Cents(double measured, double expected) { return 1200 * std::log2(measured / expected); }

TEST(FrequencyEstimator, CleanTonesWithinATenthOfACent) {
  std::mt19937 random(12345);
  std::normal_distribution<double> noise(0, 0.02);
  for (double hz : {110.0, 220.0, 329.627557, 441.37, 523.251131, 659.255114, 880.0, 1234.5678}) {
    std::vector<float> tone(static_cast<size_t>(6.5 * kSampleRate));
    for (size_t i = 0; i < tone.size(); ++i) {
      const double t = static_cast<double>(i) / kSampleRate;
      tone[i] = static_cast<float>(
          0.125 * std::sin(2 * kPi * hz * t + 0.3) + 0.04 * std::sin(2 * kPi * 2 * hz * t) +
          0.02 * std::sin(2 * kPi * 3 * hz * t + 1) + 0.01 + noise(random));
    }
    EXPECT_LT(std::fabs(Cents(DominantFrequency(tone, kSampleRate), hz)), 0.1) << hz;
  }
}

// Mono samples of a file's first audio stream, minus half a second at each
// end, where filters and encoders settle.
std::vector<float> DecodeMiddle(const fs::path& file, const fs::path& log) {
  const RunResult r =
      RunProgram({QB_FFMPEG, "-nostdin", "-v", "error", "-i", file.string(), "-map", "0:a:0", "-ac",
                  "1", "-ar", std::to_string(kSampleRate), "-f", "f32le", "-"},
                 log.string(), true);
  std::vector<float> samples(r.out.size() / sizeof(float));
  if (r.exitCode != 0 || samples.empty()) return {};
  std::copy_n(r.out.data(), samples.size() * sizeof(float),
              reinterpret_cast<char*>(samples.data()));
  const size_t half = kSampleRate / 2;
  if (samples.size() <= 2 * half) return {};
  return std::vector<float>(samples.begin() + half, samples.end() - half);
}

// --- The conversions ---------------------------------------------------------------

struct Conversion {
  int32_t shift;
  fs::path output;
  fs::path log;
  Args args;  // as the Windows runtime would give them to the converter
  RunResult run;
  Probe probe;
  double hz = 0;
};

const int32_t kShifts[] = {-12, -5, 3, 7, 12};
const int32_t kRefusedShifts[] = {80, -80};

class ConverterAcceptance : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string dirTemplate = (fs::temp_directory_path() / "quirn converter XXXXXX").string();
    if (mkdtemp(dirTemplate.data()) == nullptr) return;
    root_ = dirTemplate;
    // Blanks and accented letters in every path, as users' folders have them.
    folder_ = root_ / "Canzoni perch\u00e9 \u00e0 \u00f1";
    fs::create_directories(folder_);
    input_ = folder_ / "Concerto dal vivo \u00e8.mp4";

    const std::string seconds = std::to_string(kClipSeconds);
    const RunResult made = RunProgram({QB_FFMPEG,
                                       "-nostdin",
                                       "-v",
                                       "error",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "testsrc2=size=160x90:rate=25",
                                       "-f",
                                       "lavfi",
                                       "-i",
                                       "sine=frequency=" + std::to_string(kToneHz) +
                                           ":sample_rate=" + std::to_string(kSampleRate),
                                       "-t",
                                       seconds,
                                       "-metadata",
                                       "title=Quirn test clip",
                                       "-c:v",
                                       "libx264",
                                       "-preset",
                                       "ultrafast",
                                       "-pix_fmt",
                                       "yuv420p",
                                       "-c:a",
                                       "aac",
                                       "-b:a",
                                       "192k",
                                       input_.string()},
                                      (root_ / "make.log").string(), false);
    if (made.exitCode != 0) return;
    inputProbe_ = ProbeFile(input_, root_ / "probe-input.log");
    inputHz_ = DominantFrequency(DecodeMiddle(input_, root_ / "decode-input.log"), kSampleRate);

    for (int32_t shift : kShifts) conversions_.push_back(MakeConversion(shift));
    for (int32_t shift : kRefusedShifts) refused_.push_back(MakeConversion(shift));
    std::vector<Conversion*> all;
    for (Conversion& c : conversions_) all.push_back(&c);
    for (Conversion& c : refused_) all.push_back(&c);
    // Two workers for the two cores; each takes every other conversion.
    std::vector<std::thread> workers;
    for (size_t w = 0; w < 2; ++w) {
      workers.emplace_back([&all, w] {
        for (size_t i = w; i < all.size(); i += 2) Convert(*all[i]);
      });
    }
    for (std::thread& t : workers) t.join();
  }

  static void TearDownTestSuite() {
    if (!root_.empty() && std::getenv("QB_KEEP_CONVERTER_FILES") == nullptr) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  static Conversion MakeConversion(int32_t shift) {
    Conversion c;
    c.shift = shift;
    const std::string label = (shift > 0 ? "+" : "") + std::to_string(shift);
    c.output = folder_ / ("Concerto dal vivo \u00e8_pitch_" + label + ".mp4");
    c.log = root_ / ("convert" + label + ".log");
    const std::wstring line =
        BuildFFmpegCommandLine({Utf8ToWide(input_.string()), Utf8ToWide(c.output.string()), shift});
    c.args = SplitWindowsCommandLine(line);
    return c;
  }

  // FFmpeg before 6.1 (Debian 12's 5.1) spells the demuxer's time base
  // "-1", which 6.1 and later take but call deprecated.
  static bool KnowsDemuxTimeBase() {
    const RunResult r = RunProgram({QB_FFMPEG, "-version"}, (root_ / "version.log").string(), true);
    int major = 0;
    int minor = 0;
    if (std::sscanf(r.out.c_str(), "ffmpeg version %d.%d", &major, &minor) != 2) return true;
    return major > 6 || (major == 6 && minor >= 1);
  }

  static void Convert(Conversion& c) {
    if (c.args.empty() || c.args[0] != L"ffmpeg.exe") return;
    static const bool demux = KnowsDemuxTimeBase();
    std::vector<std::string> argv = {QB_FFMPEG, "-nostdin"};
    for (size_t i = 1; i < c.args.size(); ++i) {
      const bool timeBase = !demux && c.args[i] == L"demux" && c.args[i - 1] == L"-enc_time_base:v";
      argv.push_back(timeBase ? "-1" : WideToUtf8(c.args[i]));
    }
    c.run = RunProgram(argv, c.log.string(), false);
    c.probe = ProbeFile(c.output, c.log.string() + ".probe");
    if (c.run.exitCode == 0) {
      c.hz = DominantFrequency(DecodeMiddle(c.output, c.log.string() + ".decode"), kSampleRate);
    }
  }

  static ::testing::AssertionResult ClipMade() {
    if (inputProbe_.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the test clip could not be made in " << root_;
  }

  static fs::path root_, folder_, input_;
  static Probe inputProbe_;
  static double inputHz_;
  static std::vector<Conversion> conversions_, refused_;
};

fs::path ConverterAcceptance::root_, ConverterAcceptance::folder_, ConverterAcceptance::input_;
Probe ConverterAcceptance::inputProbe_;
double ConverterAcceptance::inputHz_ = 0;
std::vector<Conversion> ConverterAcceptance::conversions_, ConverterAcceptance::refused_;

// The clip must carry what the conversions are checked for losing or changing.
TEST_F(ConverterAcceptance, TestClipHasToneAndTitle) {
  ASSERT_TRUE(ClipMade());
  EXPECT_EQ(inputProbe_.titles, std::vector<std::string>{"Quirn test clip"});
  EXPECT_NEAR(inputProbe_.duration, kClipSeconds, 0.1);
  RecordProperty("input_cents", std::to_string(Cents(inputHz_, kToneHz)));
  EXPECT_LT(std::fabs(Cents(inputHz_, kToneHz)), 1.0) << inputHz_;
}

TEST_F(ConverterAcceptance, LineSplitsIntoConverterArguments) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : conversions_) {
    SCOPED_TRACE(c.shift);
    ASSERT_EQ(c.args.size(), 38u);
    EXPECT_EQ(c.args[0], L"ffmpeg.exe");
    EXPECT_EQ(c.args[1], L"-y");
    // "file:" keeps FFmpeg from reading a path as a protocol or an option.
    EXPECT_EQ(WideToUtf8(c.args[6]), "file:" + input_.string());
    EXPECT_EQ(WideToUtf8(c.args[37]), "file:" + c.output.string());
  }
}

TEST_F(ConverterAcceptance, ExitsWithZeroAndOneH264AndOneMp3Stream) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : conversions_) {
    SCOPED_TRACE(c.shift);
    EXPECT_EQ(c.run.exitCode, 0) << "log: " << c.log;
    ASSERT_TRUE(c.probe.ok) << "unreadable output " << c.output;
    const std::vector<std::pair<std::string, std::string>> expected = {{"video", "h264"},
                                                                       {"audio", "mp3"}};
    std::vector<std::pair<std::string, std::string>> streams = c.probe.streams;
    std::sort(streams.begin(), streams.end(), std::greater<>());
    EXPECT_EQ(streams, expected);
  }
}

TEST_F(ConverterAcceptance, KeepsDuration) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : conversions_) {
    EXPECT_NEAR(c.probe.duration, inputProbe_.duration, 0.1) << c.shift;
  }
}

TEST_F(ConverterAcceptance, ShiftsToneBySemitones) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : conversions_) {
    const double expected = kToneHz * std::pow(2.0, c.shift / 12.0);
    // The margin, for whoever reads the test report.
    RecordProperty("cents_at_shift_" + std::to_string(c.shift),
                   std::to_string(Cents(c.hz, expected)));
    EXPECT_LT(std::fabs(Cents(c.hz, expected)), 5.0)
        << "shift " << c.shift << ": " << c.hz << " Hz, expected " << expected << " Hz";
  }
}

TEST_F(ConverterAcceptance, DropsTitle) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : conversions_) {
    ASSERT_TRUE(c.probe.ok) << c.shift;
    EXPECT_TRUE(c.probe.titles.empty()) << c.shift << ": " << c.probe.titles.front();
  }
}

TEST_F(ConverterAcceptance, RefusesShiftsBeyondTheFilterRange) {
  ASSERT_TRUE(ClipMade());
  for (const Conversion& c : refused_) {
    SCOPED_TRACE(c.shift);
    ASSERT_EQ(c.args.size(), 38u);
    EXPECT_GT(c.run.exitCode, 0);
    // An empty file may be left behind; nothing a player could open.
    const bool playable =
        c.probe.ok && std::any_of(c.probe.streams.begin(), c.probe.streams.end(),
                                  [](const auto& s) { return s.first == "audio"; });
    EXPECT_FALSE(playable) << c.output;
  }
}

}  // namespace
