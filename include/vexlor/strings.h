// String commands. Strings are zero-terminated 8-bit byte strings; a null input counts
// as empty. Numbers are written and read in the C locale whatever the process locale,
// and case changes touch ASCII letters only.
//
// Commands that return a string take the caller's previous string (or null), free it
// after building the new one (so it may also be an input), and return the new string.
// When no memory is left they raise error 101 and return null.
#pragma once

#include <cstdint>

namespace vexlor {

int Asc(const char* text);                 // first byte 0..255; 0 when empty
char* Chr(char* oldString, int code);      // the low 8 bits as one character; 0 gives ""
int Len(const char* text);

char* Str(char* oldString, int value);     // "%d"
char* Str(char* oldString, float value);   // "%.12g" of the value widened to double
char* Str(char* oldString, double value);  // "%.16g"
char* Hex(char* oldString, int value);     // "%X": -1 gives FFFFFFFF
char* Bin(char* oldString, int value);     // "%" and 32 binary digits
float Val(const char* text);               // leading decimal number, 0 when none
std::int64_t ValInteger(const char* text);  // leading decimal integer, saturated

char* Left(char* oldString, const char* text, int n);   // first n bytes
char* Right(char* oldString, const char* text, int n);  // last n bytes
char* Mid(char* oldString, const char* text, int n);    // the byte at n (from 1)
char* Upper(char* oldString, const char* text);
char* Lower(char* oldString, const char* text);
char* Space(char* oldString, int n);       // n spaces, "" for n < 0

// In place: reverses text and returns it.
char* Reverse(char* text);
// In place: appends source to target, which must have room for it. Returns the length of
// source + 1 (0 when target is null).
int AppendString(char* target, const char* source);

// 1-based positions; 0 when there is no occurrence (or nothing to look for).
int FindFirstChar(const char* text, const char* character);
int FindLastChar(const char* text, const char* character);
int FindSubString(const char* text, const char* substring);  // "" is found at 1
int CompareCase(const char* a, const char* b);  // 1 when byte for byte equal

// Tokens split at any of the delimiter bytes; empty tokens are skipped and "" means there
// are no more. FirstToken keeps its own copy of text, so the caller's string is untouched
// and may be freed before the NextToken calls.
char* FirstToken(char* oldString, const char* text, const char* delimiters);
char* NextToken(char* oldString, const char* delimiters);

}  // namespace vexlor
