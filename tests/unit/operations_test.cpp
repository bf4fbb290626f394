// The shift operations as sequences of user actions on a fake window.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "fake_controls.h"
#include "output_field.h"
#include "output_name.h"
#include "pitch.h"
#include "shift_operations.h"
#include "transposition.h"

namespace {

enum class Act { Step, Preset, Type };
struct Action {
  Act act;
  int32_t number;             // delta or row
  const wchar_t* text = L"";  // typed field text
};
Action Step(int32_t delta) { return {Act::Step, delta}; }
Action Preset(int row) { return {Act::Preset, row}; }
Action Type(const wchar_t* text) { return {Act::Type, 0, text}; }

struct Scenario {
  const char* name;
  std::vector<Action> actions;
  const wchar_t* display;
  const wchar_t* field;
  int row;  // the row the program selected last (kNoRow: none)
  int32_t pitch;
  size_t warnings;
};

void Perform(const Action& a) {
  switch (a.act) {
    case Act::Step: StepPitch(a.number); break;
    case Act::Preset: UserPicksPreset(a.number); break;
    case Act::Type: UserTypesCustomField(a.text); break;
  }
}

const Scenario kScenarios[] = {
    {"fresh start", {}, L"0", L"0", kNoRow, 0, 0},
    {"semitone up", {Step(1)}, L"+1", L"1", 7, 1, 0},
    {"octave down", {Step(-12)}, L"-12", L"-12", 0, -12, 0},
    {"+1 then -1 shows +0", {Step(1), Step(-1)}, L"+0", L"0", 0, 0, 0},
    {"eight octaves up",
     {Step(12), Step(12), Step(12), Step(12), Step(12), Step(12), Step(12), Step(12)},
     L"+96",
     L"96",
     0,
     96,
     0},
    {"preset +2", {Preset(8)}, L"+2", L"2", 8, 2, 0},
    // A pick the program ignores leaves the row to the user: not written back.
    {"preset +2 then placeholder", {Preset(8), Preset(0)}, L"+2", L"2", 8, 2, 0},
    {"preset -6 then no selection", {Preset(1), Preset(-1)}, L"-6", L"-6", 1, -6, 0},
    {"row past the table does nothing", {Preset(13)}, L"0", L"0", kNoRow, 0, 0},
    {"typed 1", {Type(L"1")}, L"+1", L"1", 7, 1, 0},
    {"typed 1 then 12", {Type(L"1"), Type(L"12")}, L"+12", L"12", 0, 12, 0},
    {"third digit warns and puts 12 back",
     {Type(L"1"), Type(L"12"), Type(L"123")},
     L"+12",
     L"12",
     0,
     12,
     1},
    {"99 accepted", {Type(L"99")}, L"+99", L"99", 0, 99, 0},
    {"-99 accepted", {Type(L"-99")}, L"-99", L"-99", 0, -99, 0},
    {"100 warns", {Type(L"100")}, L"+0", L"0", 0, 0, 1},
    {"-100 warns", {Step(3), Type(L"-100")}, L"+3", L"3", 9, 3, 1},
    {"05 stays 05", {Type(L"05")}, L"+5", L"05", 11, 5, 0},
    {"trailing space put back", {Step(2), Type(L"5 ")}, L"+2", L"2", 8, 2, 0},
    {"letter put back", {Step(2), Type(L"5a")}, L"+2", L"2", 8, 2, 0},
    {"decimal point put back", {Step(2), Type(L"3.5")}, L"+2", L"2", 8, 2, 0},
    {"hex prefix put back", {Step(2), Type(L"0x5")}, L"+2", L"2", 8, 2, 0},
    {"lone minus replaced", {Step(3), Type(L""), Type(L"-")}, L"+3", L"3", 9, 3, 0},
    {"emptied field stays empty", {Step(3), Type(L"")}, L"+3", L"", 9, 3, 0},
    {"emptied then +1 writes 4", {Step(3), Type(L""), Step(1)}, L"+4", L"4", 10, 4, 0},
    {"emptied at 1 then -1 stays empty", {Step(1), Type(L""), Step(-1)}, L"+0", L"", 0, 0, 0},
    {"minus in front of 5", {Type(L"5"), Type(L"-5")}, L"-5", L"-5", 2, -5, 0},
    {"only the first 15 characters",
     {Type(L"000000000000004xyz")},
     L"+4",
     L"000000000000004xyz",
     10,
     4,
     0},
    // A stepped value beyond the typed range is shown, never warned about.
    {"nine octaves up",
     {Step(12), Step(12), Step(12), Step(12), Step(12), Step(12), Step(12), Step(12), Step(12)},
     L"+108",
     L"108",
     0,
     108,
     0},
    {"out of range then a typed letter",
     {Step(60), Step(60), Type(L"120x")},
     L"+120",
     L"120",
     0,
     120,
     0},
    {"out of range then a longer number",
     {Step(60), Step(60), Type(L"1201")},
     L"+120",
     L"120",
     0,
     120,
     1},
    {"back into range from 108", {Step(108), Step(-100)}, L"+8", L"8", 0, 8, 0},
    {"saturates at the top",
     {Step(std::numeric_limits<int32_t>::max()), Step(5)},
     L"+2147483647",
     L"2147483647",
     0,
     std::numeric_limits<int32_t>::max(),
     0},
    {"saturates at the bottom",
     {Step(std::numeric_limits<int32_t>::min()), Step(-1)},
     L"-2147483648",
     L"-2147483648",
     0,
     std::numeric_limits<int32_t>::min(),
     0},
};

TEST(Operations, UserActionScenarios) {
  for (const Scenario& s : kScenarios) {
    ResetFakeWindow();
    for (const Action& a : s.actions) Perform(a);
    SCOPED_TRACE(s.name);
    EXPECT_EQ(fake.pitchDisplay, s.display);
    EXPECT_EQ(fake.customField, s.field);
    EXPECT_EQ(fake.selectedRow, s.row);
    EXPECT_EQ(pitch, s.pitch);
    EXPECT_EQ(fake.warnings.size(), s.warnings);
  }
}

TEST(Operations, WarningTextAndTitle) {
  ResetFakeWindow();
  UserTypesCustomField(L"100");
  ASSERT_EQ(fake.warnings.size(), 1u);
  EXPECT_EQ(fake.warnings[0], L"Il valore deve essere compreso tra -99 e +99 semitoni.");
  EXPECT_EQ(fake.warningTitles[0], L"Errore Input Tonalit\u00E0");
}

// The display refresh always comes before the output name, and neither is
// skipped when the value does not change.
TEST(Operations, DisplayRefreshedBeforeOutput) {
  const struct {
    const char* name;
    std::vector<Action> actions;
    std::vector<std::string> calls;
  } cases[] = {
      // The field write inside the refresh runs the whole chain once more.
      {"step", {Step(1)}, {"display", "display", "output", "output"}},
      {"preset", {Preset(9)}, {"display", "display", "output", "output"}},
      {"typed value", {Type(L"4")}, {"display", "output"}},
      {"typed same value again", {Type(L"0")}, {"display", "output"}},
      {"step to a value the field shows", {Type(L""), Step(0)}, {"display", "output"}},
      {"placeholder row", {Preset(0)}, {}},
      {"emptied field", {Type(L"")}, {}},
      {"rejected text", {Type(L"x")}, {"display", "output"}},
  };
  for (const auto& c : cases) {
    ResetFakeWindow();
    for (const Action& a : c.actions) Perform(a);
    EXPECT_EQ(fake.calls, c.calls) << c.name;
  }
}

TEST(Operations, OutputNameFollowsEveryChange) {
  ResetFakeWindow();
  fake.inputField = L"C:\\dir\\song.mp4";
  StepPitch(12 * 9);
  EXPECT_EQ(fake.outputField, L"C:\\dir\\song_pitch_+108.mp4");
  SelectPreset(2);
  EXPECT_EQ(fake.outputField, L"C:\\dir\\song_pitch_-5.mp4");
  UserTypesCustomField(L"7");
  EXPECT_EQ(fake.outputField, L"C:\\dir\\song_pitch_+7.mp4");
}

TEST(Operations, UpdateOutputWithoutInputAndBeforeAnyRefresh) {
  ResetFakeWindow();
  StepPitch(5);
  fake.outputField.clear();
  UpdateOutput();
  EXPECT_EQ(fake.outputField, L"output_pitch_+0.mp4");
}

// Both path fields are read the same way: the first 259 units, no half pair.
TEST(Operations, BothPathFieldsAreCutAlike) {
  ResetFakeWindow();
  const std::wstring a258(258, L'a');
  for (const std::wstring& text :
       {std::wstring(L"C:\\v.mp4"), a258 + L"bc", a258 + L"\xD834\xDD1E"}) {
    fake.inputField = text;
    fake.outputField = text;
    EXPECT_EQ(GetInputPath(), PathFieldText(text));
    EXPECT_EQ(GetOutputPath(), PathFieldText(text));
  }
  fake.inputField = a258 + L"\xD834\xDD1E";
  EXPECT_EQ(GetInputPath(), a258);
}

// Each preset as the user meets it: the pick shows the shift its label names,
// and that shift reached by typing selects the row again. Shifts no row
// names select the "-- Seleziona --" row 0.
TEST(Presets, APickShowsTheShiftItsLabelNamesAndTheShiftSelectsIt) {
  const struct {
    int row;
    const wchar_t* shown;  // the pitch display after the pick
  } picks[] = {
      {1, L"-6"}, {2, L"-5"}, {3, L"-4"}, {4, L"-3"},  {5, L"-2"},  {6, L"-1"},
      {7, L"+1"}, {8, L"+2"}, {9, L"+3"}, {10, L"+4"}, {11, L"+5"}, {12, L"+6"},
  };
  static_assert(sizeof picks / sizeof picks[0] == kPresetRows - 1, "one case per preset row");
  for (const auto& c : picks) {
    SCOPED_TRACE(c.row);
    ResetFakeWindow();
    UserPicksPreset(c.row);
    EXPECT_EQ(fake.pitchDisplay, c.shown);
    const std::wstring label = kPresetTable[c.row].label;
    const std::wstring named = L"(" + std::wstring(c.shown) + L")";
    EXPECT_EQ(label.substr(label.size() - std::min(label.size(), named.size())), named) << label;

    const int32_t shift = pitch;
    ResetFakeWindow();
    UserTypesCustomField(PitchFieldText(shift));
    EXPECT_EQ(fake.selectedRow, c.row);
    EXPECT_EQ(PresetRowForPitch(shift), c.row);
  }
  for (const wchar_t* typed : {L"0", L"7", L"-7", L"12", L"-12", L"99"}) {
    ResetFakeWindow();
    UserTypesCustomField(L"3");  // row 9 first, so that 0 is a change
    UserTypesCustomField(typed);
    EXPECT_EQ(fake.selectedRow, 0) << testing::PrintToString(std::wstring(typed));
  }
  for (int32_t shift :
       {108, -108, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    EXPECT_EQ(PresetRowForPitch(shift), 0) << shift;
}

}  // namespace
