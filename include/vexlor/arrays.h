// Dynamic arrays (also usable as lists, queues and stacks), array files, the embedded
// data list, and the value helpers compiled programs call for their operators and
// conversions.
//
// An array is known by the address of its element-pointer table (ArrayTable): entry i
// points at element i's data. A header of 32-bit fields lies just before the table.
// 64-bit build: the table holds pointer-sized entries (so each element costs the pointer
// size plus one flag byte of bookkeeping), a string array's element is a pointer-sized
// char*, and a data-list string item keeps its pointer in the item's last 8 bytes.
// Element data is packed and unaligned: read and write it with memcpy.
#pragma once

#include <cstdint>

namespace vexlor {

using ArrayTable = void**;

// ---------------------------------------------------------------------------------
// Arrays. Every command takes the array and returns it (or its replacement); a null
// array does nothing and returns null.

// code = element size * 10 + type (type 2: strings). Up to nine bounds; dimension k has
// bound + 1 elements and the first zero bound after the first ends the dimensions. With
// an old array of the same element size and type, the elements inside both the old and
// the new bounds are kept and the old block is freed; an old array of another element
// size or type comes back unchanged. Null when the array is too big (count beyond
// 2^31 - 1 or no memory); an old block is freed then too, as its address is replaced.
ArrayTable ArrayCreate(ArrayTable old, int code, int d1, int d2 = 0, int d3 = 0, int d4 = 0,
                       int d5 = 0, int d6 = 0, int d7 = 0, int d8 = 0, int d9 = 0);
// Frees the block only: strings held by a string array stay the caller's.
ArrayTable ArrayFree(ArrayTable array);

ArrayTable ArrayCursorFirst(ArrayTable array);
ArrayTable ArrayCursorLast(ArrayTable array);
ArrayTable ArrayCursorNext(ArrayTable array);      // at most the element count
ArrayTable ArrayCursorPrevious(ArrayTable array);  // at least -1
int ArrayCursorValid(ArrayTable array);            // 1 when the cursor names an element
int ArrayLastIndex(ArrayTable array);              // count - 1 (0 for null)

// List operations (one dimension): error 55 on any other array.
ArrayTable ArrayAppend(ArrayTable array);
ArrayTable ArrayAppendMany(ArrayTable array, int n);
ArrayTable ArrayPrepend(ArrayTable array);
ArrayTable ArrayPrependMany(ArrayTable array, int n);
ArrayTable ArrayInsertAt(ArrayTable array, int index);  // error 52 unless 0 <= index < count
ArrayTable ArrayRemoveAt(ArrayTable array, int index);  // error 52 unless 0 <= index < count
ArrayTable ArrayRemoveCurrent(ArrayTable array);
ArrayTable ArrayPushBack(ArrayTable array);
ArrayTable ArrayPopBack(ArrayTable array);
ArrayTable ArrayPopFront(ArrayTable array);

// Empties the array (count 0); the block keeps its size.
ArrayTable ArrayClear(ArrayTable array);
// Zero-fills count elements' data in storage order, from the storage of element first.
ArrayTable ArrayZeroRange(ArrayTable array, int first, int count);

// Array files (types 0 to 8, else error 54). Strings: one line per element, ended by CR LF.
// Others: type, count, then (index, element bytes) records ended by index -1, little-endian.
// Save: error 104 when the file cannot be written. Load: error 105 when the file cannot be
// read or does not fit the array (its type or count differ, it is cut short or malformed),
// error 52 when it names an element outside the array; in all these cases the array is
// left as it was.
ArrayTable ArraySave(const char* file, ArrayTable array);
ArrayTable ArrayLoad(const char* file, ArrayTable array);

// ---------------------------------------------------------------------------------
// Data list: 10-byte items; byte 0 is the kind (1: a double at bytes 2 to 9, 2: a string
// pointer at bytes 2 to 9); anything else has no value.

void SetDataList(const void* start, const void* end);
void DataRestore();
void DataRestoreTo(const void* position);  // null: the start
// Each read takes one item and always moves on by 10 bytes; outside the list (or on an
// item of another kind) the value is 0 or an empty string.
int DataReadNumber();
double DataReadNumberDouble();
float DataReadNumberFloat();
std::int64_t DataReadNumberInt64();
char* DataReadString(char* oldString);

// ---------------------------------------------------------------------------------
// Value helpers.

// Comparisons: 1 or 0.
#define VEXLOR_DECLARE_COMPARISONS(Name, T)     \
  int Equal##Name(T a, T b);                    \
  int NotEqual##Name(T a, T b);                 \
  int Less##Name(T a, T b);                     \
  int Greater##Name(T a, T b);                  \
  int LessEqual##Name(T a, T b);                \
  int GreaterEqual##Name(T a, T b);
VEXLOR_DECLARE_COMPARISONS(Int, int)
VEXLOR_DECLARE_COMPARISONS(Unsigned, unsigned)
VEXLOR_DECLARE_COMPARISONS(Float, float)
VEXLOR_DECLARE_COMPARISONS(Double, double)
VEXLOR_DECLARE_COMPARISONS(Int64, std::int64_t)
// Byte order of the texts. Equal and NotEqual take null as empty; the orderings give 1
// when both are null and 0 when only one is.
VEXLOR_DECLARE_COMPARISONS(String, const char*)
#undef VEXLOR_DECLARE_COMPARISONS

// Powers go through double precision; bytes and words keep their low 8 or 16 bits.
int PowerInt(int a, int b);
std::uint8_t PowerByte(std::uint8_t a, std::uint8_t b);
std::uint16_t PowerWord(std::uint16_t a, std::uint16_t b);
unsigned PowerUnsigned(unsigned a, unsigned b);
std::int64_t PowerInt64(std::int64_t a, std::int64_t b);

// Division and remainder by zero give 0.
float MultiplyFloat(float a, float b);
float DivideFloat(float a, float b);
float AddFloat(float a, float b);
float SubtractFloat(float a, float b);
float ModFloat(float a, float b);

double MultiplyDouble(double a, double b);
double AddDouble(double a, double b);
double SubtractDouble(double a, double b);
double PowerDouble(double a, double b);

// Two's-complement wrap on overflow; division by zero gives 0.
std::int64_t AddInt64(std::int64_t a, std::int64_t b);
std::int64_t SubtractInt64(std::int64_t a, std::int64_t b);
std::int64_t MultiplyInt64(std::int64_t a, std::int64_t b);
std::int64_t DivideInt64(std::int64_t a, std::int64_t b);

// Returned strings (old one freed; safe when old is also an argument). Null counts as
// empty in ConcatString; CopyString of null is null.
char* ConcatString(char* oldString, const char* a, const char* b);
char* CopyString(char* oldString, const char* text);

// Conversions, named <From>To<To>. Integers widen with the sign of their own type and
// narrow to their low bits. Floating values truncate toward zero; NaN gives 0; beyond the
// target's range they saturate, except that a negative value going to Unsigned keeps the
// low 32 bits of its 64-bit truncation. Double to float beyond its range is +-infinity.
#define VEXLOR_VALUE_TYPES(X) \
  X(Byte, std::uint8_t)       \
  X(Word, std::uint16_t)      \
  X(Int, int)                 \
  X(Unsigned, unsigned)       \
  X(Float, float)             \
  X(Double, double)           \
  X(Int64, std::int64_t)
#define VEXLOR_DECLARE_TO(To, TT) \
  TT ByteTo##To(std::uint8_t);    \
  TT WordTo##To(std::uint16_t);   \
  TT IntTo##To(int);              \
  TT UnsignedTo##To(unsigned);    \
  TT FloatTo##To(float);          \
  TT DoubleTo##To(double);        \
  TT Int64To##To(std::int64_t);
VEXLOR_VALUE_TYPES(VEXLOR_DECLARE_TO)
#undef VEXLOR_DECLARE_TO

}  // namespace vexlor
