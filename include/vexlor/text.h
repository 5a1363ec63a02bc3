// Text on the current drawing surface (the screen or the current bitmap) in a font chosen
// by name, size, style and character set. Glyphs take the foreground ink; an opaque
// background fills each character cell with the background ink. Strings are 8-bit, one
// byte per character; a null string draws nothing and measures 0.
//
// The console face "Fixedsys" (any case) is one fixed size: its cell stays the same
// whatever SetTextSize says.
#pragma once

#include <cstdint>

namespace vexlor {

// Draws the string with its left edge at x and its top at y. A line feed starts a new
// line at x; other control characters are skipped. Run headless from a terminal, the
// string is also written to standard output.
void Text(int x, int y, const char* text);
// The same, centred on x: the left edge is x - TextWidth / 2 (rounded towards zero).
void CenterText(int x, int y, const char* text);
// Draws the string as glyph quads in the 3D scene, ten screen pixels to a world unit,
// starting at the world origin.
void Text3D(const char* text);

// Font face by name (up to 79 characters), optionally with a character set number
// (0 is the default set; 128, 129, 134 and 136 are double-byte sets). Once a non-zero set
// was chosen, a set of 0 keeps using it.
void SetTextFont(const char* name);
void SetTextFont(const char* name, int charset);
// Cell height in pixels, at most 100 (negative values count as large and become 100).
void SetTextSize(int size);
void SetTextToNormal();
void SetTextToItalic();
void SetTextToBold();
void SetTextToBoldItalic();
// Opaque: each character cell is filled with the background ink.
void SetTextOpaque();
void SetTextTransparent();
// Sets the text colour from the low 8 bits of each component until the next draw takes
// the ink again.
void SetTextColour(int alpha, int red, int green, int blue);

// The font name as a new string; oldString (may be null) is freed.
char* TextFont(char* oldString);
int TextSize();
// 2 when bold, plus 1 when italic.
int TextStyle();
// 1 when opaque, 0 when transparent.
int TextBackgroundType();
// Sum of the advances of the characters 32 and above.
int TextWidth(const char* text);
// Tallest cell among the characters 32 and above; 0 when there are none.
int TextHeight(const char* text);
// Fills the result list with the names of the installed font families.
void ListFonts();

}  // namespace vexlor
