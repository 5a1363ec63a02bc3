// The text commands: drawing, font settings, measuring and the font list.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/result_list.h"
#include "platform/font/font.h"
#include "platform/os/window.h"
#include "text/text_state.h"
#include "vexlor/text.h"

namespace vexlor {

namespace {

// Error number passed to RaiseRuntimeError when a returned string or the font list cannot be
// allocated.
constexpr int kErrNoMemory = 101;

text::TextSettings& settings() { return text::state().settings; }

// Both flags are written together, so each style command also clears the other flag; the rebuild
// is needed because weight and slant are part of the font request.
void setStyle(bool bold, bool italic) {
  settings().bold = bold;
  settings().italic = italic;
  text::rebuild();
}

// Opaqueness picks the draw states and, with a background colour set, whether fillTexture bakes
// the background into the texels, so the glyphs are rebuilt.
void setOpaque(bool opaque) {
  settings().opaque = opaque;
  text::rebuild();
}

}  // namespace

// Colours are copied from the core's ink first, which can rebuild the texture, and only then is
// the string drawn and handed to consoleEcho.
void Text(int x, int y, const char* string) {
  if (!string) return;
  text::syncColours();
  text::drawString(x, y, string);
  platform::os::consoleEcho(string, true);
}

// Centres horizontally only, by moving x left by half of TextWidth: a 90-pixel string at x 100
// starts at 55. y stays the top of the text.
void CenterText(int x, int y, const char* string) {
  if (!string) return;
  text::syncColours();
  text::drawString(x - TextWidth(string) / 2, y, string);
  platform::os::consoleEcho(string, true);
}

// No colour sync and no echo: it draws with the texture as last built.
void Text3D(const char* string) { text::drawString3D(string); }

// A null name keeps the current face but still rebuilds, which lets the charset overload apply a
// new set on its own.
void SetTextFont(const char* name) {
  if (name) {
    char* buffer = settings().fontName;
    // Zeroing the whole buffer first leaves a terminator after a cut name, since strncpy writes
    // none when it reaches its limit.
    std::memset(buffer, 0, text::kFontNameBytes);
    // Longer names are cut to what the buffer holds.
    std::strncpy(buffer, name, text::kFontNameBytes - 1);
  }
  text::rebuild();
}

// The set is stored before the name so that the single rebuild in SetTextFont uses both; a set of
// 0 keeps the last non-zero one (see makeRequest).
void SetTextFont(const char* name, int charset) {
  settings().charset = charset;
  SetTextFont(name);
}

void SetTextSize(int size) {
  // As unsigned, a negative size becomes huge and is clamped to kMaxTextSize (100); the compare
  // comes before the clamp, so asking for 150 rebuilds each time while 100 is stored.
  const unsigned value = unsigned(size);
  if (value == settings().size) return;
  settings().size = std::min(value, text::kMaxTextSize);
  text::rebuild();
}

void SetTextToNormal() { setStyle(false, false); }
void SetTextToItalic() { setStyle(false, true); }
void SetTextToBold() { setStyle(true, false); }
void SetTextToBoldItalic() { setStyle(true, true); }
void SetTextOpaque() { setOpaque(true); }
void SetTextTransparent() { setOpaque(false); }

// Each part is masked to 8 bits (red 300 keeps 44) and nothing is rebuilt; before Text and
// CenterText draw, syncColours copies the core's ink over this value when the two differ.
void SetTextColour(int alpha, int red, int green, int blue) {
  settings().textColour = std::uint32_t(alpha & 0xFF) << 24 | std::uint32_t(red & 0xFF) << 16 |
                          std::uint32_t(green & 0xFF) << 8 | std::uint32_t(blue & 0xFF);
}

// The copy includes the terminator and comes from allocString. Afterwards oldString goes to
// allocString with size 0, so a caller can pass back the last string it got; on allocation failure
// the error is raised and null is returned.
char* TextFont(char* oldString) {
  const char* name = settings().fontName;
  const std::size_t length = std::strlen(name);
  char* result = nullptr;
  text::allocString(&result, unsigned(length + 1));
  if (result)
    std::memcpy(result, name, length + 1);
  else
    RaiseRuntimeError(kErrNoMemory);
  if (oldString) text::allocString(&oldString, 0);
  return result;
}

int TextSize() { return int(settings().size); }
// Bold counts 2 and italic 1, so bold italic gives 3.
int TextStyle() { return (settings().bold ? 2 : 0) + (settings().italic ? 1 : 0); }
int TextBackgroundType() { return settings().opaque ? 1 : 0; }

// Adds the advance of each byte of 32 or above; newlines and other control bytes add nothing, so a
// two-line string measures as one long line.
int TextWidth(const char* string) {
  if (!string) return 0;
  int width = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(string); *p; ++p)
    if (*p >= text::kFirstGlyph) width += text::glyphOf(*p).advance;
  return width;
}

// The tallest cell among the glyphs used, or 0 for an empty string or one made only of control
// bytes.
int TextHeight(const char* string) {
  if (!string) return 0;
  int height = 0;
  for (const auto* p = reinterpret_cast<const unsigned char*>(string); *p; ++p)
    if (*p >= text::kFirstGlyph) height = std::max(height, text::glyphOf(*p).height);
  return height;
}

void ListFonts() {
  CoreData* core = text::state().core;
  if (!core) return;
  const std::vector<std::string> faces = platform::font::listFaces();
  ResultListData& list = core->ResultList;
  list.hasValues = false;
  list.hasStrings = true;
  std::size_t longest = 0;
  // Every item gets a buffer of the longest name plus one byte, so all result strings have the
  // same size.
  for (const std::string& f : faces) longest = std::max(longest, f.size());
  const int count = int(faces.size());
  if (!reserveResults(*core, count)) {
    RaiseRuntimeError(kErrNoMemory);
    return;
  }
  for (int i = 0; i < count; ++i) {
    ResultItem& item = list.items[i];
    if (!setResultText(*core, item, faces[std::size_t(i)].c_str(), unsigned(longest + 1))) {
      // On failure the names stored so far stay: count is the number filled, and filled says
      // whether there are any.
      list.count = i;
      list.filled = i > 0;
      RaiseRuntimeError(kErrNoMemory);
      return;
    }
  }
  list.count = count;
  list.filled = count > 0;
}

}  // namespace vexlor
