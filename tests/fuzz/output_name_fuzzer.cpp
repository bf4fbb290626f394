// MakeOutputName on any text and any shift: no crash, and the shape of the
// name holds whatever the path looks like.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "output_name.h"

namespace {

// Label form built digit by digit, apart from the product's own formatting.
std::wstring Label(int32_t shift) {
  const int64_t value = shift;
  uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude > 0);
  return (value < 0 ? L"-" : L"+") + digits;
}

bool EndsWith(const std::wstring& text, const std::wstring& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

const wchar_t kSeparators[] = L"\\/";

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The whole name from the naming rule, cut by positions instead of parts.
std::wstring ReferenceName(const std::wstring& input, int32_t shift) {
  if (input.empty()) return L"output_pitch_+0.mp4";
  size_t root = 0;  // root name and root directory
  if (IsSeparator(input[0])) {
    root = 1;
  } else if (input.size() >= 2 && input[1] == L':') {
    root = input.size() >= 3 && IsSeparator(input[2]) ? 3 : 2;
  }
  const size_t body = input.find_first_not_of(kSeparators, root);
  std::wstring dir = input;
  std::wstring fileName;
  if (body != std::wstring::npos) {
    const size_t lastSeparator = input.find_last_of(kSeparators);
    const size_t fileStart =
        lastSeparator == std::wstring::npos || lastSeparator < body ? body : lastSeparator + 1;
    fileName = input.substr(fileStart);
    size_t dirEnd = fileStart;
    while (dirEnd > body && IsSeparator(input[dirEnd - 1])) --dirEnd;
    if (dirEnd == body) dirEnd = root;  // the name is the first element
    dir = input.substr(0, dirEnd);
  }
  if (!dir.empty() && !IsSeparator(dir.back())) dir += L'\\';
  const size_t dot = fileName.rfind(L'.');
  const bool hasExtension = dot != std::wstring::npos && dot != 0 && fileName != L"..";
  const std::wstring stem = hasExtension ? fileName.substr(0, dot) : fileName;
  return dir + stem + L"_pitch_" + Label(shift) + L".mp4";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int32_t shift = fuzz::TakeInt32(data, size);
  const std::wstring input = fuzz::TakeText(data, size, false);
  const std::wstring name = MakeOutputName(input, shift);
  const std::string context = "MakeOutputName(" + fuzz::Show(input) + ", " + std::to_string(shift) +
                              ") = " + fuzz::Show(name);

  if (input.empty()) {
    if (name != L"output_pitch_+0.mp4") fuzz::Fail(context + ": empty input");
    return 0;
  }
  if (!EndsWith(name, L".mp4")) fuzz::Fail(context + ": no .mp4 at the end");

  const size_t lastSeparator = name.find_last_of(kSeparators);
  const std::wstring fileName =
      lastSeparator == std::wstring::npos ? name : name.substr(lastSeparator + 1);
  const std::wstring tail = L"_pitch_" + Label(shift) + L".mp4";
  if (!EndsWith(fileName, tail)) fuzz::Fail(context + ": file name does not end in the label");

  // The stem comes from the end of the input, followed at most by an
  // extension without separators.
  const std::wstring stem = fileName.substr(0, fileName.size() - tail.size());
  bool stemFound = false;
  for (size_t at = 0; at + stem.size() <= input.size(); ++at) {
    if (input.compare(at, stem.size(), stem) != 0) continue;
    const std::wstring rest = input.substr(at + stem.size());
    if (rest.empty() || (rest[0] == L'.' && rest.find_first_of(kSeparators) == std::wstring::npos))
      stemFound = true;
  }
  if (!stemFound) fuzz::Fail(context + ": stem is not the input's last name less its extension");

  // Before the last separator the directory part is copied from the input.
  if (lastSeparator != std::wstring::npos &&
      input.compare(0, lastSeparator, name, 0, lastSeparator) != 0)
    fuzz::Fail(context + ": directory part is not copied from the input");
  if (name != ReferenceName(input, shift))
    fuzz::Fail(context + ", expected " + fuzz::Show(ReferenceName(input, shift)));
  return 0;
}
