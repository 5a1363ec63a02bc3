// Arrays, data lists and files of arrays: a high-score table. The scores come from a data
// list into two arrays, a new score is appended, the table is sorted and cut to eight,
// saved to files, loaded back into new arrays and drawn as a bar chart.
#include <cstdio>
#include <cstring>

#include "vexlor.h"

using namespace vexlor;

int errorCell = 0;

// A data list is a run of 10-byte items: a kind (1 a number, 2 a string), a spare byte,
// then the value.
#pragma pack(push, 1)
struct DataItem {
  unsigned char kind, spare;
  union {
    double number;
    const char* text;
  };
};
#pragma pack(pop)
static_assert(sizeof(DataItem) == 10);

constexpr DataItem NumberItem(double value) { return {1, 0, {.number = value}}; }
constexpr DataItem StringItem(const char* value) { return {2, 0, {.text = value}}; }

const DataItem kTable[] = {
    StringItem("Ada"),     NumberItem(4200), StringItem("Grace"),   NumberItem(3900),
    StringItem("Alan"),    NumberItem(5100), StringItem("Edsger"),  NumberItem(2700),
    StringItem("Barbara"), NumberItem(4800), StringItem("Ken"),     NumberItem(3300),
    StringItem("Frances"), NumberItem(4500), StringItem("Donald"),  NumberItem(3600),
};
constexpr int kPlayers = sizeof kTable / sizeof kTable[0] / 2;

// Array elements are packed bytes: read and write them with memcpy.
int GetInt(ArrayTable a, int i) {
  int value;
  std::memcpy(&value, a[i], sizeof value);
  return value;
}
void SetInt(ArrayTable a, int i, int value) { std::memcpy(a[i], &value, sizeof value); }
char* GetText(ArrayTable a, int i) {
  char* text;
  std::memcpy(&text, a[i], sizeof text);
  return text;
}
void SetText(ArrayTable a, int i, char* text) { std::memcpy(a[i], &text, sizeof text); }

int main() {
  FillCoreData();
  SetErrorHandler(&errorCell);
  if (StartEngine(kWindowNormal, 640, 480, 32, 0, "Arrays") != 0) return 1;

  // Read the data list into a string array (code 42) and an integer array (code 41).
  SetDataList(kTable, kTable + 2 * kPlayers);
  ArrayTable names = ArrayCreate(nullptr, 42, kPlayers - 1);
  ArrayTable scores = ArrayCreate(nullptr, 41, kPlayers - 1);
  for (int i = 0; i < kPlayers; ++i) {
    SetText(names, i, DataReadString(nullptr));
    SetInt(scores, i, DataReadNumber());
  }

  // Arrays are lists too: append a new player at the end.
  names = ArrayAppend(names);
  scores = ArrayAppend(scores);
  const int last = ArrayLastIndex(names);
  SetText(names, last, CopyString(nullptr, "You"));
  SetInt(scores, last, 4000);

  // Sort by score, highest first (insertion sort moving both arrays alike).
  for (int i = 1; i <= last; ++i) {
    for (int j = i; j > 0 && GetInt(scores, j) > GetInt(scores, j - 1); --j) {
      const int score = GetInt(scores, j);
      char* name = GetText(names, j);
      SetInt(scores, j, GetInt(scores, j - 1));
      SetText(names, j, GetText(names, j - 1));
      SetInt(scores, j - 1, score);
      SetText(names, j - 1, name);
    }
  }
  // Keep the best eight: the last one leaves the list.
  FreeString(GetText(names, last));
  names = ArrayRemoveAt(names, last);
  scores = ArrayRemoveAt(scores, last);

  // Save both, then load them into new arrays of the same size.
  ArraySave("names.txt", names);
  ArraySave("scores.dat", scores);
  const int count = ArrayLastIndex(names) + 1;
  ArrayTable loadedNames = ArrayLoad("names.txt", ArrayCreate(nullptr, 42, count - 1));
  ArrayTable loadedScores = ArrayLoad("scores.dat", ArrayCreate(nullptr, 41, count - 1));

  // Draw the loaded table.
  Cls(Rgb(20, 24, 40));
  SetTextFont("DejaVu Sans");
  SetTextSize(28);
  SetTextToBold();
  Ink(Rgb(255, 220, 90), 0);
  CenterText(320, 16, "High scores");
  SetTextSize(18);
  SetTextToNormal();
  for (int i = 0; i < count; ++i) {
    const int y = 80 + i * 46;
    const int score = GetInt(loadedScores, i);
    const int width = score * 380 / 5100;
    GradientBox(150, y, 150 + width, y + 34, Rgb(40, 90, 200), Rgb(90, 160, 255),
                Rgb(200, 60, 160), Rgb(255, 120, 200));
    Ink(Rgb(230, 230, 230), 0);
    Text(20, y + 6, GetText(loadedNames, i));
    char number[16];
    std::snprintf(number, sizeof number, "%d", score);
    Text(160 + width, y + 6, number);
  }
  Ink(Rgb(140, 140, 160), 0);
  SetTextSize(14);
  Text(20, 450, "Loaded back from names.txt and scores.dat");

  WaitKey();
  for (int i = 0; i < count; ++i) {
    FreeString(GetText(names, i));
    FreeString(GetText(loadedNames, i));
  }
  ArrayFree(names);
  ArrayFree(scores);
  ArrayFree(loadedNames);
  ArrayFree(loadedScores);
  CloseEngine();
  if (errorCell != 0) {
    std::fprintf(stderr, "arrays: runtime error %d\n", errorCell);
    return 1;
  }
  return 0;
}
